// Pattern compiler of the regular-expression engine.
#include <memory>
#include "sqstd_rex.h"

namespace sqstd {
namespace {

// Group nesting is limited so that compiling and matching cannot exhaust the native stack.
constexpr int kMaxNesting = 1000;
// Counts in braces take at most this many digits.
constexpr int kMaxCountDigits = 9;

// These tests use plain ASCII ranges, not the C locale functions, so a pattern means the same in
// every locale. Bytes from 128 up pass none of them.
bool IsDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool IsUpper(unsigned c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned c) { return c >= 'a' && c <= 'z'; }
bool IsAlpha(unsigned c) { return IsUpper(c) || IsLower(c); }
bool IsWord(unsigned c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
bool IsSpace(unsigned c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsHex(unsigned c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsControl(unsigned c) { return c < 32 || c == 127; }
// '_' counts as punctuation here and as a word byte in IsWord, so both \p and \w accept it.
bool IsPunct(unsigned c) { return c > 32 && c < 127 && !IsAlpha(c) && !IsDigit(c); }

// Predefined classes: the lower-case letter names the class, its upper-case form the complement
// (\l and \u have no complement).
struct PredefinedClass {
  char letter;
  bool (*test)(unsigned);
  bool hasComplement;
};
const PredefinedClass kPredefinedClasses[] = {
    {'a', IsAlpha, true}, {'w', IsWord, true},  {'s', IsSpace, true},
    {'d', IsDigit, true}, {'x', IsHex, true},   {'c', IsControl, true},
    {'p', IsPunct, true}, {'l', IsLower, false}, {'u', IsUpper, false},
};

// Fills set for a predefined class letter; false when the letter names none.
bool PredefinedSet(unsigned char letter, RexByteSet& set) {
  for (const PredefinedClass& pc : kPredefinedClasses) {
    // For 'D' the entry 'd' gives 100 - 97 + 65 = 68, which is 'D'. 'L' and 'U' match no entry, so
    // both callers go on to treat them as plain letters.
    bool complement = pc.hasComplement && letter == pc.letter - 'a' + 'A';
    if (letter != pc.letter && !complement) continue;
    set = RexByteSet();
    for (unsigned c = 0; c < 256; ++c)
      if (pc.test(c)) set.Add(c);
    // The complement covers all 256 values, so \D or \W also accepts control bytes and the bytes
    // of non-ASCII text.
    if (complement) set.Invert();
    return true;
  }
  return false;
}

// Control escapes, usable inside and outside brackets.
bool ControlEscape(unsigned char letter, unsigned char& byte) {
  static const struct { char letter; char byte; } kEscapes[] = {
      {'n', '\n'}, {'t', '\t'}, {'r', '\r'}, {'f', '\f'}, {'v', '\v'}};
  for (const auto& e : kEscapes) {
    if (e.letter == letter) {
      byte = static_cast<unsigned char>(e.byte);
      return true;
    }
  }
  return false;
}

// Literal bytes of a pattern: printable ASCII and every byte from 128 up (UTF-8 text).
bool IsLiteralByte(unsigned char c) { return (c >= 32 && c < 127) || c >= 128; }

// One member of a bracket class: a byte or a predefined class.
struct ClassItem {
  // When true, set holds the member and byte is unused; such a member cannot be either end of a
  // range.
  bool isSet = false;
  unsigned char byte = 0;
  RexByteSet set;
};

// Recursive-descent parser that appends nodes to rex_ in one pass. Parse methods returning int
// give a node index, or -1 once an error is recorded; callers pass a failure straight up, and the
// half-built pattern is then dropped by CompileRex.
class RexParser {
 public:
  RexParser(const char* pattern, SQRex& rex)
      : p_(reinterpret_cast<const unsigned char*>(pattern)), rex_(rex) {}

  bool Run() {
    // The root is a group with capture 0, so the matcher records the whole match the same way as
    // any other group. An empty pattern leaves its body at -1 and matches without consuming
    // anything.
    rex_.root = NewNode(RexOp::Group);
    rex_.nodes[rex_.root].capture = 0;
    if (*p_ != 0) {
      int body = ParseList();
      if (body < 0) return false;
      // The list also ends at ')' or at a second quantifier, so "a)" and "a**" are rejected here.
      if (*p_ != 0) return Fail("unexpected character");
      rex_.nodes[rex_.root].body = body;
    }
    rex_.captureCount = captures_;
    return true;
  }

  const char* error() const { return error_; }

 private:
  // Nodes are handed out as indices because growing the vector moves them. A RexNode reference
  // must not be held across a call that can add a node.
  int NewNode(RexOp op) {
    rex_.nodes.emplace_back();
    rex_.nodes.back().op = op;
    return static_cast<int>(rex_.nodes.size()) - 1;
  }

  int NewSetNode(const RexByteSet& set) {
    int n = NewNode(RexOp::Set);
    rex_.nodes[n].set = static_cast<int>(rex_.sets.size());
    rex_.sets.push_back(set);
    return n;
  }

  bool Fail(const char* message) {
    if (!error_) error_ = message;
    return false;
  }
  int FailNode(const char* message) {
    Fail(message);
    return -1;
  }

  // Alternatives separated by '|'; a lone alternative is returned as it is.
  int ParseList() {
    // "a|b|c" becomes Alternation(a, rest: Alternation(b, rest: c)). The chain is built in a loop,
    // so many alternatives do not deepen the recursion; the last one has no Alternation node of
    // its own.
    int result = -1, lastAlternation = -1;
    for (;;) {
      int capturesBefore = captures_;
      int branch = ParseBranch();
      if (branch < 0) return -1;
      if (*p_ != '|') {
        if (lastAlternation < 0) return branch;
        rex_.nodes[lastAlternation].rest = branch;
        return result;
      }
      ++p_;
      int alt = NewNode(RexOp::Alternation);
      RexNode& node = rex_.nodes[alt];
      node.body = branch;
      // For "(a)|(b)" the range is [1, 2): only the captures of the alternative just parsed need
      // restoring when it fails.
      node.capFirst = capturesBefore;
      node.capEnd = captures_;
      if (lastAlternation < 0)
        result = alt;
      else
        rex_.nodes[lastAlternation].rest = alt;
      lastAlternation = alt;
    }
  }

  // An optional '^' and a sequence of elements.
  int ParseBranch() {
    int anchor = -1;
    if (*p_ == '^') {
      ++p_;
      anchor = NewNode(RexOp::LineStart);
    }
    // At least one element is required, so "a|" and a lone "^" fail with "letter expected". A '^'
    // further on in the branch reaches ParseAtom and is an ordinary byte.
    int first = -1, last = -1;
    for (;;) {
      int e = ParseElement();
      if (e < 0) return -1;
      if (first < 0)
        first = e;
      else
        rex_.nodes[last].next = e;
      last = e;
      unsigned char c = *p_;
      // ParseElement has already taken one quantifier, so a '*' or '+' seen here is a second one.
      // It ends the branch, and the caller reports it as an unexpected byte.
      if (c == '|' || c == ')' || c == '*' || c == '+' || c == 0) break;
    }
    if (anchor < 0) return first;
    rex_.nodes[anchor].next = first;
    return anchor;
  }

  int ParseElement() {
    // Read before the item is parsed so that the range covers groups nested in it: "(a(b))*" gives
    // [1, 3).
    int capturesBefore = captures_;
    int item = -1;
    switch (*p_) {
      case '(':
        item = ParseGroup();
        break;
      case '[':
        ++p_;
        item = ParseBracket();
        if (item >= 0) ++p_;  // the closing ']'
        break;
      case '$':
        ++p_;
        item = NewNode(RexOp::LineEnd);
        break;
      case '.':
        ++p_;
        item = NewNode(RexOp::Any);
        break;
      default:
        item = ParseAtom();
        break;
    }
    if (item < 0) return -1;

    int min = 0, max = 0;
    switch (*p_) {
      case '*': ++p_; min = 0; max = -1; break;
      case '+': ++p_; min = 1; max = -1; break;
      case '?': ++p_; min = 0; max = 1; break;
      case '{':
        if (!ParseCounts(min, max)) return -1;
        break;
      default:
        return item;
    }
    // The repetition wraps the finished item and takes its place in the sequence, so the
    // sequence's next link is set on the Repeat node and not on the item.
    int rep = NewNode(RexOp::Repeat);
    RexNode& node = rex_.nodes[rep];
    node.body = item;
    node.min = min;
    node.max = max;
    node.capFirst = capturesBefore;
    node.capEnd = captures_;
    return rep;
  }

  int ParseGroup() {
    // The depth is not lowered on the error paths, since any failure ends the whole parse.
    if (++nesting_ > kMaxNesting) return FailNode("pattern nested too deeply");
    ++p_;
    int group = NewNode(RexOp::Group);
    if (*p_ == '?') {
      ++p_;
      if (*p_ != ':') return FailNode("expected paren");
      ++p_;
    } else {
      // The number is taken before the body is parsed, so groups count by their opening
      // parenthesis: in "(a(b))(c)" they are 1, 2 and 3.
      rex_.nodes[group].capture = captures_++;
    }
    int body = ParseList();
    if (body < 0) return -1;
    rex_.nodes[group].body = body;
    if (*p_ != ')') return FailNode("expected paren");
    ++p_;
    --nesting_;
    return group;
  }

  // '{n}', '{n,}' or '{n,m}'.
  bool ParseCounts(int& min, int& max) {
    ++p_;
    if (!IsDigit(*p_)) return Fail("number expected");
    if (!ParseNumber(min)) return false;
    if (*p_ == '}') {
      ++p_;
      max = min;
      return true;
    }
    if (*p_ != ',') return Fail(", or } expected");
    ++p_;
    // No digit after the comma leaves -1, the matcher's mark for no upper bound.
    max = -1;
    if (IsDigit(*p_) && !ParseNumber(max)) return false;
    if (*p_ != '}') return Fail("expected paren");
    ++p_;
    return true;
  }

  bool ParseNumber(int& out) {
    int value = 0, digits = 0;
    while (IsDigit(*p_)) {
      // Nine digits reach at most 999999999, which fits a 32-bit int, so the sum below cannot
      // overflow. Leading zeros count as digits too.
      if (++digits > kMaxCountDigits) return Fail("overflow in numeric constant");
      value = value * 10 + (*p_++ - '0');
    }
    out = value;
    return true;
  }

  // A byte, an escape, a predefined class or a word-boundary assertion outside brackets.
  int ParseAtom() {
    if (*p_ == '\\') {
      ++p_;
      unsigned char letter = *p_;
      // A backslash at the end of the pattern must fail before p_ advances, or parsing would run
      // past the terminating zero.
      if (letter == 0) return FailNode("letter expected");
      ++p_;
      unsigned char byte;
      if (ControlEscape(letter, byte)) return NewCharNode(byte);
      RexByteSet set;
      if (PredefinedSet(letter, set)) return NewSetNode(set);
      if (letter == 'b') return NewNode(RexOp::WordBoundary);
      if (letter == 'B') return NewNode(RexOp::NotWordBoundary);
      // Any other escaped byte stands for itself, which is how "\." or "\*" gives a literal.
      return NewCharNode(letter);
    }
    if (!IsLiteralByte(*p_)) return FailNode("letter expected");
    // One node holds one byte, so a quantifier after a multi-byte UTF-8 character applies to its
    // last byte only.
    return NewCharNode(*p_++);
  }

  int NewCharNode(unsigned char byte) {
    int n = NewNode(RexOp::Char);
    rex_.nodes[n].byte = byte;
    return n;
  }

  // The inside of '[...]', leaving p_ on the closing ']'.
  int ParseBracket() {
    RexByteSet set;
    bool negate = false;
    if (*p_ == '^') {
      negate = true;
      ++p_;
    }
    if (*p_ == ']') return FailNode("empty class");
    // A member is held back until the next byte shows whether it starts a range. In "[a-c-e]" the
    // range a to c clears it, so the second '-' is read as a member, giving a to c, '-' and 'e'.
    ClassItem pending;
    bool havePending = false;
    while (*p_ != ']') {
      if (*p_ == '-' && havePending) {
        ++p_;
        if (pending.isSet || *p_ == 0) return FailNode("invalid range");
        ClassItem last;
        if (!ParseClassItem(last)) return -1;
        if (last.isSet || last.byte < pending.byte) return FailNode("invalid range");
        set.AddRange(pending.byte, last.byte);
        havePending = false;
        continue;
      }
      if (havePending) AddItem(set, pending);
      // This also ends the loop for an unclosed bracket: the terminating zero is not a literal
      // byte, so the call fails.
      if (!ParseClassItem(pending)) return -1;
      havePending = true;
    }
    if (havePending) AddItem(set, pending);
    // Inversion has to come after the last member is added. "[^a]" therefore accepts line breaks
    // and bytes from 128 up as well.
    if (negate) set.Invert();
    return NewSetNode(set);
  }

  static void AddItem(RexByteSet& set, const ClassItem& item) {
    if (item.isSet)
      set.AddSet(item.set);
    else
      set.Add(item.byte);
  }

  // Inside brackets '\b' and '\B' are the letters themselves.
  bool ParseClassItem(ClassItem& item) {
    // The caller reuses the same object, so a set or flag left from the previous member must be
    // cleared.
    item = ClassItem();
    if (*p_ == '\\') {
      ++p_;
      unsigned char letter = *p_;
      if (letter == 0) return Fail("letter expected");
      ++p_;
      if (ControlEscape(letter, item.byte)) return true;
      if (PredefinedSet(letter, item.set)) {
        item.isSet = true;
        return true;
      }
      item.byte = letter;
      return true;
    }
    if (!IsLiteralByte(*p_)) return Fail("letter expected");
    item.byte = *p_++;
    return true;
  }

  const unsigned char* p_;
  SQRex& rex_;
  // Points to a string literal, so the message stays valid after the parser is gone.
  const char* error_ = nullptr;
  // Next capture number; 0 belongs to the whole match.
  int captures_ = 1;
  int nesting_ = 0;
};

// Bytes that a match of the sequence starting at n can begin with; false when the sequence may
// match without consuming a byte or starts with an assertion.
bool FirstBytesOfSequence(const SQRex& rex, int n, RexByteSet& out);

bool FirstBytesOfNode(const SQRex& rex, int n, RexByteSet& out) {
  const RexNode& node = rex.nodes[n];
  switch (node.op) {
    case RexOp::Char:
      out.Add(node.byte);
      return true;
    case RexOp::Any:
      out.AddRange(0, 255);
      return true;
    case RexOp::Set:
      out.AddSet(rex.sets[node.set]);
      return true;
    case RexOp::Group:
      return FirstBytesOfSequence(rex, node.body, out);
    case RexOp::Repeat:
      // With a minimum of 0 the item may be skipped, and the match could then begin with whatever
      // follows it.
      return node.min > 0 && FirstBytesOfNode(rex, node.body, out);
    case RexOp::Alternation: {
      const RexNode* alt = &node;
      for (;;) {
        // Every alternative has to qualify: "ab|[0-9]" yields 'a' and the digits, while "a|b*"
        // yields false. The bytes already added to out then mean nothing.
        if (!FirstBytesOfSequence(rex, alt->body, out)) return false;
        const RexNode& rest = rex.nodes[alt->rest];
        if (rest.op != RexOp::Alternation) return FirstBytesOfSequence(rex, alt->rest, out);
        alt = &rest;
      }
    }
    default:
      return false;
  }
}

bool FirstBytesOfSequence(const SQRex& rex, int n, RexByteSet& out) {
  // Looking at the first node is enough, because true means that node consumes at least one byte.
  // An index of -1 is an empty body.
  return n >= 0 && FirstBytesOfNode(rex, n, out);
}

// Gives each repetition and alternation with captures inside its own area of saves.
void AssignSaveAreas(SQRex& rex) {
  int total = 0;
  for (RexNode& node : rex.nodes) {
    if (node.op != RexOp::Repeat && node.op != RexOp::Alternation) continue;
    // Areas must not overlap, as an outer repetition's saved captures are still needed while an
    // inner one saves its own. In "((a)*b)*" the inner repetition gets slot 0 and the outer one
    // slots 1 and 2.
    node.saveAt = total;
    total += node.capEnd - node.capFirst;
  }
  rex.saves.assign(total, RexSpan{nullptr, nullptr});
}

}  // namespace

// The caller owns the returned pattern. error may be null, and *error is left alone on success.
SQRex* CompileRex(const char* pattern, const char** error) {
  std::unique_ptr<SQRex> rex(new SQRex());  // freed when memory runs out on the way
  RexParser parser(pattern, *rex);
  if (!parser.Run()) {
    if (error) *error = parser.error();
    return nullptr;
  }
  AssignSaveAreas(*rex);
  // The matcher writes captures by index and never resizes the vector, so it must have its full
  // size before the first match.
  rex->captures.assign(rex->captureCount, RexSpan{nullptr, nullptr});
  // Search uses this set to skip start positions that cannot match; when the result is false it
  // tries each position.
  rex->hasFirstBytes = FirstBytesOfNode(*rex, rex->root, rex->firstBytes);
  return rex.release();
}

}  // namespace sqstd
