// printf-like formatting of the string library.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sqstd_format.h"

namespace {

using sqstd::FormatStatus;

// A script value as format sees it.
struct Value {
  // kind selects which of the fields below counts. Other stands for values that no conversion
  // accepts, such as null.
  enum Kind { Integer, Float, String, Other } kind;
  int32_t i = 0;
  float f = 0;
  std::string s;
};
Value I(int32_t v) { return Value{Value::Integer, v, 0, ""}; }
Value F(float v) { return Value{Value::Float, 0, v, ""}; }
Value S(std::string v) { return Value{Value::String, 0, 0, std::move(v)}; }
Value Null() { return Value{Value::Other, 0, 0, ""}; }

// Plays the part of the script's argument list. It owns the values, so pointers handed out by
// GetString stay valid as long as the object does. Indexes start at 0 and are not range-checked,
// so the caller has to stay below Count().
class Args : public sqstd::FormatArguments {
 public:
  explicit Args(std::vector<Value> values) : values_(std::move(values)) {}
  int Count() const override { return static_cast<int>(values_.size()); }
  bool GetInteger(int index, int32_t& out) const override {
    const Value& v = values_[index];
    // A float is cut towards zero, so 3.99 becomes 3. A string is refused even when it holds
    // digits, which the "12" row of the error table relies on.
    if (v.kind == Value::Integer) out = v.i;
    else if (v.kind == Value::Float) out = static_cast<int32_t>(v.f);
    else return false;
    return true;
  }
  bool GetFloat(int index, float& out) const override {
    const Value& v = values_[index];
    if (v.kind == Value::Integer) out = static_cast<float>(v.i);
    else if (v.kind == Value::Float) out = v.f;
    else return false;
    return true;
  }
  bool GetString(int index, const char*& text, size_t& length) const override {
    const Value& v = values_[index];
    if (v.kind != Value::String) return false;
    text = v.s.data();
    // The length travels with the pointer, so a string with an inner zero byte is handed over
    // whole and the formatter decides where %s ends.
    length = v.s.size();
    return true;
  }

 private:
  std::vector<Value> values_;
};

std::string Format(const std::string& format, std::vector<Value> values, FormatStatus* status = nullptr) {
  std::string out;
  // The temporary Args lives until the end of this statement, so string pointers stay valid
  // throughout FormatText. On failure the partial output is dropped and the message is returned
  // behind "ERR:", which lets one table column hold either result.
  FormatStatus st = sqstd::FormatText(format.data(), format.size(), Args(std::move(values)), out);
  if (status) *status = st;
  return st == FormatStatus::Ok ? out : std::string("ERR:") + sqstd::FormatStatusMessage(st);
}

struct Case {
  std::string format;
  std::vector<Value> args;
  std::string expected;
};

TEST(Format, Conversions) {
  // The smallest int32 is written as -2147483647 - 1 because 2147483648 does not fit an int. %c
  // keeps the low byte, so 256 + 68 prints D. %s stops at an inner zero byte. %.0f of 2.5 rounds
  // to the even 2. Surplus arguments are ignored.
  const Case cases[] = {
      {"%s %d 0x%02X\n", {S("this is a test :"), I(123), I(10)}, "this is a test : 123 0x0A\n"},
      {"%d", {I(-2147483647 - 1)}, "-2147483648"},
      {"%d", {F(3.99f)}, "3"},
      {"%x", {F(255.9f)}, "ff"},
      {"%o", {F(8.5f)}, "10"},
      {"%u", {I(-1)}, "4294967295"},
      {"%X", {I(-2147483647 - 1)}, "80000000"},
      {"[%c]", {I(256 + 68)}, "[D]"},
      {"[%-4c]", {I(67)}, "[C   ]"},
      {"[%.2s]", {S("abcdef")}, "[ab]"},
      {"[%.s]", {S("abc")}, "[]"},
      {"[%-8.3s]", {S("abcdef")}, "[abc     ]"},
      {"[%s]", {S(std::string("x\0y", 3))}, "[x]"},
      {"100%%", {S("unused")}, "100%"},
      {"%%%s%%", {S("x")}, "%x%"},
      {"%f", {I(3)}, "3.000000"},
      {"%.10f", {F(0.1f)}, "0.1000000015"},
      {"%.0f", {F(2.5f)}, "2"},
      {"%#.0e", {F(5.0f)}, "5.e+00"},
      {"[%010g]", {F(-3.25f)}, "[-000003.25]"},
      {"%g", {F(1234567.0f)}, "1.23457e+06"},
      {"|%-8s|%6d|%-5d|%08.3f|%x|", {S("sword"), I(12), I(5), F(1.125f), I(4099)}, "|sword   |    12|5    |0001.125|1003|"},
      {"%d", {I(1), I(2), I(3)}, "1"},
      {"", {}, ""},
      {"plain", {}, "plain"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(Format, ZeroBytesOfTheFormatAreKept) {
  // The explicit length of 5 is needed because a plain literal would end at its zero byte. Of the
  // 5 format bytes, 3 are copied and %d becomes one digit, which gives 4.
  std::string out = Format(std::string("a\0b%d", 5), {I(5)});
  EXPECT_EQ(out, std::string("a\0b5", 4));
  EXPECT_EQ(Format("%c", {I(0)}), std::string(1, '\0'));
}

TEST(Format, Errors) {
  // The argument count is checked before the conversion itself: "%y" without arguments reports a
  // missing argument, and with one it is an invalid format. Width and precision take two digits at
  // most, so 100 is too long for either. In the last two rows the part between % and the letter
  // has 21 characters, one over the limit.
  const Case cases[] = {
      {"%d", {S("12")}, "ERR:integer expected for the specified format"},
      {"%c", {S("A")}, "ERR:integer expected for the specified format"},
      {"%f", {Null()}, "ERR:float expected for the specified format"},
      {"%s", {I(5)}, "ERR:string expected for the specified format"},
      {"%d %d", {I(1), S("2")}, "ERR:integer expected for the specified format"},
      {"%d", {}, "ERR:not enough paramters for the given format string"},
      {"%d%%%d", {I(1)}, "ERR:not enough paramters for the given format string"},
      {"abc%", {}, "ERR:not enough paramters for the given format string"},
      {"%y", {}, "ERR:not enough paramters for the given format string"},
      {"%y", {I(1)}, "ERR:invalid format"},
      {"%*d", {I(1)}, "ERR:invalid format"},
      {"%ld", {I(1)}, "ERR:invalid format"},
      {"%a", {I(1)}, "ERR:invalid format"},
      {"abc%", {I(1)}, "ERR:invalid format"},
      {"%.5", {I(1)}, "ERR:invalid format"},
      {"%5%", {I(1)}, "ERR:invalid format"},
      {"%1.2.3d", {I(1)}, "ERR:invalid format"},
      {"%%%", {I(1)}, "ERR:invalid format"},
      {"%100d", {I(1)}, "ERR:width format too long"},
      {"%.100f", {F(1)}, "ERR:precision format too long"},
      {"%" + std::string(16, '-') + "99.99d", {I(1)}, "ERR:format too long"},
      {"%" + std::string(20, '-') + "5d", {I(1)}, "ERR:format too long"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
  // Flags, width and precision may take 20 characters together.
  EXPECT_EQ(Format("%" + std::string(15, '-') + "99.99d", {I(1)}).size(), 99u);
  // Nineteen dashes and the 5 make exactly 20 characters. Repeating the flag changes nothing, so 1
  // is padded on the right to width 5.
  EXPECT_EQ(Format("%" + std::string(19, '-') + "5d", {I(1)}), "1    ");
}

// Integer, character and string conversions agree with the C library for every flag combination.
TEST(Format, IntegerConversionsAgreeWithPrintf) {
  const char* flagSets[] = {"", "-", "+", " ", "#", "0", "-0", "+0", " 0", "#0", "-#", "+ ", "-+#0 "};
  const char* widths[] = {"", "1", "6", "12"};
  const char* precisions[] = {"", ".", ".0", ".1", ".4", ".11"};
  const char types[] = {'d', 'i', 'o', 'u', 'x', 'X'};
  const int32_t values[] = {0, 1, -1, 7, -42, 255, 4099, 2147483647, -2147483647 - 1};
  for (const char* flags : flagSets)
    for (const char* width : widths)
      for (const char* precision : precisions)
        for (char type : types)
          for (int32_t value : values) {
            // The brackets show on which side the padding went. The loops build 16848 specs and
            // values, for example [%-06.4x] with 255, where both sides give [00ff  ].
            std::string spec = std::string("[%") + flags + width + precision + type + "]";
            char expected[128];
            // snprintf reads its arguments by the letter in the spec: d and i take an int, the
            // other four an unsigned. The cast keeps the call well defined for negative values.
            if (type == 'd' || type == 'i')
              std::snprintf(expected, sizeof(expected), spec.c_str(), value);
            else
              std::snprintf(expected, sizeof(expected), spec.c_str(), static_cast<unsigned>(value));
            ASSERT_EQ(Format(spec, {I(value)}), expected) << spec << " " << value;
          }
  for (const char* flags : flagSets)
    for (const char* width : widths) {
      // C gives a precision no meaning for %c, so there would be nothing to compare with;
      // characters are tried with flags and widths alone.
      std::string cspec = std::string("[%") + flags + width + "c]";
      char expected[64];
      std::snprintf(expected, sizeof(expected), cspec.c_str(), 'q');
      EXPECT_EQ(Format(cspec, {I('q')}), expected) << cspec;
      for (const char* precision : precisions) {
        std::string sspec = std::string("[%") + flags + width + precision + "s]";
        std::snprintf(expected, sizeof(expected), sspec.c_str(), "hello");
        EXPECT_EQ(Format(sspec, {S("hello")}), expected) << sspec;
      }
    }
}

TEST(Format, LongResults) {
  std::string chunk(10000, 'x');
  EXPECT_EQ(Format("<%s|%s>", {S(chunk), S(chunk)}).size(), 20003u);
  EXPECT_EQ(Format("%.99f", {F(1e30f)}).size(), 131u);
  EXPECT_EQ(Format("%99.3f", {F(2.0f)}).size(), 99u);
  std::string many;
  std::vector<Value> values;
  for (int i = 0; i < 300; ++i) {
    many += "%d,";
    values.push_back(I(i));
  }
  // The numbers 0 to 299 have 10 + 180 + 600 = 790 digits, and 300 commas bring that to 1090.
  EXPECT_EQ(Format(many, values).size(), 1090u);
}

}  // namespace
