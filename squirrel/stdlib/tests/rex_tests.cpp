// Regular-expression engine: compilation, whole-text matching, searching and captures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sqstdstring.h"

namespace {

// Owns a compiled pattern.
struct Rex {
  explicit Rex(const char* pattern) : rex(sqstd_rex_compile(pattern, &error)) {}
  // A refused pattern leaves rex null, and then there is nothing to free.
  ~Rex() {
    if (rex) sqstd_rex_free(rex);
  }
  // A copy would free the same compiled pattern a second time in its destructor.
  Rex(const Rex&) = delete;
  Rex& operator=(const Rex&) = delete;
  // Must stay declared before rex. Members are initialised in this order, so error is set to null
  // first and the compile call in the constructor then stores its message here. The other way
  // round, the null would overwrite the message.
  const char* error = nullptr;
  SQRex* rex;
};

// "begin,end" of the first match, or "null".
std::string SearchText(SQRex* rex, const std::string& text, size_t start = 0) {
  const char *b, *e;
  if (!sqstd_rex_searchrange(rex, text.data() + start, text.data() + text.size(), &b, &e)) return "null";
  // Both offsets count from the beginning of text, not from start: \d+ on "ab123cd45" from 3 gives
  // "3,5".
  return std::to_string(b - text.data()) + "," + std::to_string(e - text.data());
}

// The pattern has to cover the whole text. The subject is passed as a C string, so it ends at the
// first zero byte.
bool Matches(SQRex* rex, const std::string& text) { return sqstd_rex_match(rex, text.c_str()) == SQTrue; }

// Every capture of the last match as "[begin,end]"; a group that took no part is "[0,0]".
std::string CapturesText(SQRex* rex, const std::string& text) {
  std::string out;
  // Index 0 is the whole match and the groups follow in the order of their opening parentheses.
  for (SQInteger i = 0; i < sqstd_rex_getsubexpcount(rex); ++i) {
    SQRexMatch m;
    EXPECT_TRUE(sqstd_rex_getsubexp(rex, i, &m));
    // begin points into the subject that was searched, so text must be that very string object and
    // not an equal copy. A group that took no part has a null begin and is reported as 0.
    long b = m.begin ? m.begin - text.data() : 0;
    out += "[" + std::to_string(b) + "," + std::to_string(b + m.len) + "]";
  }
  return out;
}

// subexpcount includes the whole match, so a pattern without groups has 1 and "(a)(b)" has 3. The
// 0 in the error rows is not compared.
struct CompileCase {
  const char* pattern;
  const char* error;  // nullptr: compiles
  int subexpcount;
};

TEST(RexCompile, CountsGroupsAndReportsErrors) {
  // Non-capturing groups, escaped parentheses and parentheses inside a class do not add to the
  // count. A repetition cannot follow another, so "a**" fails. An empty alternative compiles in
  // front, as in "|a", but not at the end, as in "a|". "]" directly after "[" closes the class, so
  // "[]a]" is an empty class. Nine digits are accepted as a count, ten overflow.
  const CompileCase cases[] = {
      {"abc", nullptr, 1}, {"(a)(b)", nullptr, 3}, {"((a)(b))", nullptr, 4}, {"(?:a)(b)", nullptr, 2},
      {"(?:ab)+", nullptr, 1}, {"(a)|(b)|(c)", nullptr, 4}, {"[(]", nullptr, 1}, {"\\(a\\)", nullptr, 1},
      {"(ab)*(cd)+(ef)?(gh){2}", nullptr, 5}, {"|a", nullptr, 1}, {"a||b", nullptr, 1}, {"]", nullptr, 1},
      {"{", nullptr, 1}, {"}", nullptr, 1}, {"[-a]", nullptr, 1}, {"[[]", nullptr, 1}, {"a{0}", nullptr, 1},
      {"a{999999999}", nullptr, 1}, {"^a$", nullptr, 1}, {"a^b", nullptr, 1}, {"", nullptr, 1},
      {"caf\xc3\xa9", nullptr, 1},
      {"(", "letter expected", 0}, {"(a", "expected paren", 0}, {"((a)", "expected paren", 0}, {"(?:a", "expected paren", 0},
      {"(?x)", "expected paren", 0}, {"()", "expected paren", 0}, {"(?:)", "expected paren", 0},
      {"a)", "unexpected character", 0}, {"(a))", "unexpected character", 0}, {"[", "letter expected", 0},
      {"[ab", "letter expected", 0}, {"[a-b", "letter expected", 0}, {"[]", "empty class", 0}, {"[^]", "empty class", 0},
      {"[]a]", "empty class", 0}, {"[z-a]", "invalid range", 0}, {"[a-]", "invalid range", 0}, {"[a-", "invalid range", 0},
      {"[a-\\d]", "invalid range", 0}, {"[\\d-z]", "invalid range", 0}, {"a{", "number expected", 0},
      {"a{x}", "number expected", 0}, {"a{,2}", "number expected", 0}, {"a{1", ", or } expected", 0},
      {"a{1 }", ", or } expected", 0}, {"a{0xff}", ", or } expected", 0}, {"a{1,", "expected paren", 0},
      {"a{1,x}", "expected paren", 0}, {"a{1,2,3}", "expected paren", 0}, {"a{1000000000}", "overflow in numeric constant", 0},
      {"a**", "unexpected character", 0}, {"a+*", "unexpected character", 0}, {"a?*", "unexpected character", 0},
      {"a{2}*", "unexpected character", 0}, {"a|", "letter expected", 0}, {"^", "letter expected", 0},
      {"a\\", "letter expected", 0}, {"a\tb", "letter expected", 0},
  };
  for (const CompileCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    Rex r(c.pattern);
    if (c.error) {
      EXPECT_EQ(r.rex, nullptr);
      ASSERT_NE(r.error, nullptr);
      EXPECT_STREQ(r.error, c.error);
    } else {
      ASSERT_NE(r.rex, nullptr) << r.error;
      EXPECT_EQ(sqstd_rex_getsubexpcount(r.rex), c.subexpcount);
    }
  }
}

TEST(RexCompile, DeepNestingIsAnErrorNotACrash) {
  // The parentheses are balanced, so it is the depth that gets this refused, not the syntax. The
  // 200 levels below must still compile, which puts the limit somewhere between the two.
  std::string deep(5000, '(');
  deep += "a";
  deep += std::string(5000, ')');
  Rex r(deep.c_str());
  EXPECT_EQ(r.rex, nullptr);
  std::string fine = std::string(200, '(') + "a" + std::string(200, ')');
  Rex ok(fine.c_str());
  ASSERT_NE(ok.rex, nullptr);
  EXPECT_TRUE(Matches(ok.rex, "a"));
}

// Holds two expectations for one pattern: search may find a part of the text, match is true only
// when the whole text is covered. "a+" on "aaab" finds 0,3 and does not match.
struct MatchCase {
  const char* pattern;
  const char* text;
  const char* search;  // "begin,end" or "null"
  bool match;
};

// The non-backtracking model: how much each repetition and alternation consumes.
TEST(RexMatch, RepetitionStopsWhereTheNextItemMatches) {
  // A repetition ends as soon as the next item fits and gives nothing back later. In "a+a" on
  // "aaa" the first a is taken, the next item fits at 1, and the result is 0,2. In "a?a" on "a"
  // the optional item takes the one letter, so the search fails. Alternatives are tried from the
  // left and the first that fits is final: "(a|ab)c" on "abc" takes a, meets b and fails.
  const MatchCase cases[] = {
      {"a+", "aaab", "0,3", false}, {"a*", "aaa", "0,3", true}, {"a{2,3}", "aaaa", "0,3", false},
      {"a{2}", "aaaa", "0,2", false}, {"x.+", "x", "null", false}, {"a*b", "aaab", "0,4", true},
      {"a+a", "aaa", "0,2", false}, {"a*a", "aaa", "0,2", false}, {"\\d+5", "12345", "0,5", true},
      {"\\w*\\d", "ab12", "0,3", false}, {".*b", "abcb", "0,2", false}, {"<.+>", "<a><b>", "0,3", false},
      {"x.*y.*z", "x1y2z3z", "0,5", false}, {"a.*bc", "abXbc", "0,5", true}, {".*(x|y)", "abxy", "0,3", false},
      {"(ab)*ab", "ababab", "0,4", false}, {"(?:a|b)*c", "ababc", "0,5", true}, {"a{2,}a", "aaaa", "0,3", false},
      {"a{3}a", "aaaa", "0,4", true}, {"a*ab", "aaab", "1,4", false}, {"a*ab", "ab", "null", false},
      {"a?a", "a", "null", false}, {"x.*y", "xy", "null", false}, {"a.*b$", "aXbYb", "null", false},
      {"a.*bc", "abXbYbc", "null", false}, {"a{0}b", "ab", "1,2", false}, {"a{2,1}", "aaa", "null", false},
      {"a*b*", "aabb", "0,4", true}, {"a*b?a", "aaa", "null", false}, {"a*b{0,2}c", "aabc", "0,4", true},
      {"a*a+", "aaa", "0,3", true}, {"a*a{2}", "aaaa", "0,3", false}, {"a*b{1,2}", "aabbb", "0,4", false},
      {"\\d+\\.?\\d*", "12.5", "0,4", true}, {"a|ab", "ab", "0,1", false}, {"ab|a", "ab", "0,2", true},
      {"(a|ab)c", "abc", "null", false}, {"(ab|a)b", "ab", "null", false}, {"(a|ab)(c|bcd)", "abcd", "0,4", true},
      {"cat|category", "category", "0,3", false}, {"x(a|ab)*y", "xaaby", "null", false},
      {"(a*)*b", "aab", "0,3", true}, {"(a|b*)*c", "abbc", "0,4", true},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    Rex r(c.pattern);
    ASSERT_NE(r.rex, nullptr) << r.error;
    EXPECT_EQ(SearchText(r.rex, c.text), c.search);
    // The object has just been used for a search, so this also shows that a search leaves nothing
    // behind that alters a later match.
    EXPECT_EQ(Matches(r.rex, c.text), c.match);
  }
}

TEST(RexMatch, AnchorsBoundariesAndEmptyMatches) {
  // A search does not try the position at the end of the text, so "$" on "abc" and "a*" on an
  // empty text give null, although the latter matches as a whole. Inside the text \b compares the
  // byte at its position with the one after it: in "foo bar" it holds at 2, between o and the
  // space, so "o\b" gives 1,2. It also holds at the start of a text that begins with a non-space.
  const MatchCase cases[] = {
      {"^abc$", "abc", "0,3", true}, {"^abc$", "abcc", "null", false}, {"a.c", "a\nc", "0,3", true},
      {"a$b", "a$b", "null", false}, {"\\$", "a$b", "1,2", false}, {"^ab|^c", "c", "0,1", true},
      {"a*", "bbb", "0,0", false}, {"a*", "", "null", true}, {"$", "abc", "null", false},
      {"x*$", "abc", "null", false}, {"\\d*$", "ab12", "2,4", false}, {"o\\b", "foo bar", "1,2", false},
      {"\\w+\\b", "hello  ", "0,4", false}, {"\\bcat", "concat cat", "null", false}, {"\\b", "ab", "0,0", false},
      {"\\b", " x", "0,0", false}, {"x\\b", "x", "0,1", true}, {"\\b ", "a b", "1,2", false},
      {" \\b", "a b", "null", false}, {"\\B", "xy", "1,1", false}, {"\\Bcat", "cat concat", "7,10", false},
      {"", "", "null", true}, {"", "a", "0,0", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    Rex r(c.pattern);
    ASSERT_NE(r.rex, nullptr) << r.error;
    EXPECT_EQ(SearchText(r.rex, c.text), c.search);
    EXPECT_EQ(Matches(r.rex, c.text), c.match);
  }
}

TEST(RexSearch, StartsAnchorAndEndOfRange) {
  struct Case {
    const char* pattern;
    const char* text;
    size_t start;
    const char* search;
  } cases[] = {
      {"\\d+", "ab123cd45", 3, "3,5"}, {"\\d+", "ab123cd45", 5, "7,9"}, {"\\d+", "ab123cd45", 9, "null"},
      {"^b", "abc", 1, "1,2"}, {"^b", "abc", 0, "null"}, {"^a", "ba", 1, "1,2"}, {"b*", "abc", 1, "1,2"},
      {"x*", "abc", 3, "null"}, {"\\bx", "ax x", 1, "1,2"}, {"\\bx", "ax x", 2, "null"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text + " from " + std::to_string(c.start));
    Rex r(c.pattern);
    ASSERT_NE(r.rex, nullptr);
    EXPECT_EQ(SearchText(r.rex, c.text, c.start), c.search);
  }
  // The range end is the end of the text, even when bytes follow in memory.
  Rex r("b$");
  const char* text = "abc";
  const char *b, *e;
  // text + 2 limits the range to "ab", so $ holds directly after b. The plain search two lines
  // below sees "abc" up to its terminator and fails.
  EXPECT_TRUE(sqstd_rex_searchrange(r.rex, text, text + 2, &b, &e));
  EXPECT_EQ(b, text + 1);
  EXPECT_FALSE(sqstd_rex_search(r.rex, text, &b, &e));
  // Zero bytes inside the range are ordinary bytes.
  Rex dot("a.b");
  // The array has no terminator, so the end pointer alone stops the search. The call also shows
  // that null is accepted for both result pointers.
  const char withZero[] = {'a', '\0', 'b'};
  EXPECT_TRUE(sqstd_rex_searchrange(dot.rex, withZero, withZero + 3, nullptr, nullptr));
}

// Which of the bytes 1..127 a one-character pattern matches, as "lo-hi" ranges.
std::string Ranges(const char* pattern) {
  Rex r(pattern);
  EXPECT_NE(r.rex, nullptr) << pattern;
  if (!r.rex) return "";
  std::string out;
  int start = -1;
  // Runs one step past the last byte. At 128 m is forced to false, which closes a run that reaches
  // 127, such as the final 33-127 of \S. Byte 0 is left out because it would end the C string.
  for (int i = 1; i <= 128; ++i) {
    char text[2] = {static_cast<char>(i), 0};
    bool m = i < 128 && sqstd_rex_match(r.rex, text);
    if (m && start < 0) start = i;
    if (!m && start >= 0) {
      // i is the first byte that no longer matches, so the run ends at i - 1. A run of one byte is
      // written without a dash, such as 95 for the underscore in \w.
      out += (out.empty() ? "" : ",") + std::to_string(start) + (i - 1 > start ? "-" + std::to_string(i - 1) : "");
      start = -1;
    }
  }
  return out.empty() ? "none" : out;
}

TEST(RexClasses, PredefinedAndBracketClasses) {
  // An escaped letter without a class of its own stands for itself, so \e is 101. Inside brackets
  // \b is the letter b, 98. After a finished range a dash is literal: "[a-c-e]" holds 45, 97 to 99
  // and 101. The dot also takes the newline.
  const std::pair<const char*, const char*> cases[] = {
      {"\\a", "65-90,97-122"}, {"\\A", "1-64,91-96,123-127"}, {"\\w", "48-57,65-90,95,97-122"},
      {"\\W", "1-47,58-64,91-94,96,123-127"}, {"\\s", "9-13,32"}, {"\\S", "1-8,14-31,33-127"}, {"\\d", "48-57"},
      {"\\x", "48-57,65-70,97-102"}, {"\\c", "1-31,127"}, {"\\C", "32-126"}, {"\\p", "33-47,58-64,91-96,123-126"},
      {"\\P", "1-32,48-57,65-90,97-122,127"}, {"\\l", "97-122"}, {"\\u", "65-90"}, {".", "1-127"},
      {"\\t", "9"}, {"\\v", "11"}, {"\\e", "101"}, {"\\-", "45"}, {"[^a-z]", "1-96,123-127"},
      {"[a-cx-z0]", "48,97-99,120-122"}, {"[a-c-e]", "45,97-99,101"}, {"[a\\-c]", "45,97,99"}, {"[\\]]", "93"},
      {"[\\t]", "9"}, {"[\\d\\s]", "9-13,32,48-57"}, {"[^\\s\\d]", "1-8,14-31,33-47,58-127"}, {"[\\b]", "98"},
      {"[^^]", "1-93,95-127"}, {"[a^]", "94,97"},
  };
  for (const auto& c : cases) EXPECT_EQ(Ranges(c.first), c.second) << c.first;
}

TEST(RexClasses, HighBytes) {
  Rex neg("[^a]");
  // Where char is signed this byte is negative. It still has to count as a byte other than a,
  // while the 0xe9 below must not pass for a word character.
  EXPECT_TRUE(Matches(neg.rex, "\xa0"));
  Rex word("\\w");
  EXPECT_FALSE(Matches(word.rex, "\xe9"));
  // The two bytes of the UTF-8 letter are taken as two ordinary characters in a row.
  Rex literal("caf\xc3\xa9!");
  EXPECT_TRUE(Matches(literal.rex, "caf\xc3\xa9!"));
}

struct CaptureCase {
  const char* pattern;
  const char* text;
  const char* captures;  // nullptr: no match
};

TEST(RexCaptures, GroupsReportTheirPartOfTheMatch) {
  // The first pair is the whole match. In "(a+)a" on "aaa" the group ends at 1, because the a
  // after it already fits there. In "(?:(\d)x)*" on "1x2x3y" the third round reads 3 and then
  // fails at y, so the group goes back to the 2 at 2,3.
  const CaptureCase cases[] = {
      {"(\\d+) ([a-zA-Z]+)(\\p)", "stuff 123 Test;", "[6,15][6,9][10,14][14,15]"},
      {"((a)(b))", "zab", "[1,3][1,3][1,2][2,3]"},
      {"a(b(c(d)))", "abcd", "[0,4][1,4][2,4][3,4]"},
      {"(?:a)(b)", "ab", "[0,2][1,2]"},
      {"(a|ab)(c|bcd)", "abcd", "[0,4][0,1][1,4]"},
      {"(a)|(b)", "xxb", "[2,3][0,0][2,3]"},
      {"(a)|(b)", "xxa", "[2,3][2,3][0,0]"},
      {"x(a)?y", "zzxy", "[2,4][0,0]"},
      {"(x*)", "abc", "[0,0][0,0]"},
      {"(a+)a", "aaa", "[0,2][0,1]"},
      {"(x)", "abc", nullptr},
      // a repeated group reports its last repetition
      {"(ab)+", "ababx", "[0,4][2,4]"},
      {"(?:(a)|b)*", "ab", "[0,2][0,1]"},
      {"(?:(\\d)x)*", "1x2x3y", "[0,4][2,3]"},
      // a group of an alternative that failed takes no part
      {"(?:(a)b|ac)", "ac", "[0,2][0,0]"},
      {"(?:(a)(b)c|abd)", "abd", "[0,3][0,0][0,0]"},
      // a capture inside a non-capturing group
      {"(?:x(\\d+))y", "ax12y", "[1,5][2,4]"},
      // a repetition followed by a group
      {"a*(b)", "aab", "[0,3][2,3]"},
      {"\\w+(\\d)", "ab1", "[0,3][2,3]"},
      // a failed start leaves nothing behind for the next one
      {"(a)(b)c", "abxabc", "[3,6][3,4][4,5]"},
  };
  for (const CaptureCase& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
    Rex r(c.pattern);
    ASSERT_NE(r.rex, nullptr) << r.error;
    // The captures are pointers into this copy, so it has to outlive CapturesText below, which
    // subtracts text.data() from them.
    std::string text = c.text;
    const char *b, *e;
    bool found = sqstd_rex_searchrange(r.rex, text.data(), text.data() + text.size(), &b, &e);
    if (!c.captures) {
      EXPECT_FALSE(found);
      continue;
    }
    ASSERT_TRUE(found);
    EXPECT_EQ(CapturesText(r.rex, text), c.captures);
  }
}

TEST(RexCaptures, IndexOutOfRangeIsRefused) {
  Rex r("(a)");
  // The temporary string made for this call is gone afterwards, and the capture's begin would
  // point into it. That is why the test reads nothing but the length. With one group the valid
  // indexes are 0 and 1.
  ASSERT_TRUE(Matches(r.rex, "a"));
  SQRexMatch m;
  EXPECT_FALSE(sqstd_rex_getsubexp(r.rex, 2, &m));
  EXPECT_FALSE(sqstd_rex_getsubexp(r.rex, -1, &m));
  EXPECT_TRUE(sqstd_rex_getsubexp(r.rex, 1, &m));
  EXPECT_EQ(m.len, 1);
}

TEST(RexSearch, ReusedObjectGivesIndependentResults) {
  Rex r("[0-9]+");
  std::string line = "x12 y7 hp:33/100";
  std::vector<std::string> found;
  size_t pos = 0;
  const char *b, *e;
  while (sqstd_rex_searchrange(r.rex, line.data() + pos, line.data() + line.size(), &b, &e)) {
    found.emplace_back(b, e);
    // Continues behind the match. The + requires at least one digit, so pos moves forward in each
    // round; a pattern that can match nothing would stay in place and loop for ever. The final 100
    // ends the line, and the empty range left then ends the loop.
    pos = static_cast<size_t>(e - line.data());
  }
  EXPECT_EQ(found, (std::vector<std::string>{"12", "7", "33", "100"}));
}

// Random patterns and subjects: compiling never crashes, and every reported position lies inside
// the subject with each capture inside the whole match.
TEST(RexRobustness, RandomPatternsKeepResultsInsideTheSubject) {
  const char alphabet[] = "ab()[]{}^$.*+?|\\-,0123dws:";
  // A fixed seed and unsigned 32-bit arithmetic give the same patterns on each run and platform,
  // so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed]() {
    seed = seed * 1103515245u + 12345u;
    // The upper bits are used because the low bits of such a generator repeat after a short
    // period.
    return (seed >> 16) & 0x7fff;
  };
  int compiled = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string pattern;
    // Patterns have 0 to 11 characters. The - 1 keeps the terminating zero of alphabet from being
    // drawn.
    for (unsigned n = next() % 12; n > 0; --n) pattern += alphabet[next() % (sizeof(alphabet) - 1)];
    std::string text;
    for (unsigned n = next() % 10; n > 0; --n) text += "ab01 :"[next() % 6];
    Rex r(pattern.c_str());
    if (!r.rex) {
      ASSERT_NE(r.error, nullptr) << pattern;
      continue;
    }
    ++compiled;
    // The result does not matter here, the call just has to return. The search that follows
    // supplies the positions that are checked.
    sqstd_rex_match(r.rex, text.c_str());
    const char *b, *e;
    // After a failed search b, e and the captures hold nothing to check.
    if (!sqstd_rex_searchrange(r.rex, text.data(), text.data() + text.size(), &b, &e)) continue;
    ASSERT_LE(text.data(), b) << pattern;
    ASSERT_LE(b, e) << pattern;
    ASSERT_LE(e, text.data() + text.size()) << pattern;
    for (SQInteger i = 1; i < sqstd_rex_getsubexpcount(r.rex); ++i) {
      SQRexMatch m;
      ASSERT_TRUE(sqstd_rex_getsubexp(r.rex, i, &m));
      if (!m.begin) continue;
      ASSERT_LE(b, m.begin) << pattern << " on " << text;
      ASSERT_LE(m.begin + m.len, e) << pattern << " on " << text;
    }
  }
  // Without this, a compiler that refused nearly everything would pass, since refused patterns
  // skip the checks in the loop.
  EXPECT_GT(compiled, 1000);
}

}  // namespace
