// printf-like formatting of the string library.
//
// Integer, character and string conversions are rendered here directly (they are the common case
// of game scripts and need no C library call); float conversions go through snprintf.
#include "sqstd_format.h"

#include <cstdio>
#include <cstring>

namespace sqstd {
namespace {

// A width or a precision has at most this many digits.
constexpr int kMaxFieldDigits = 2;
// Flags, width and precision of one conversion together take at most this many characters.
constexpr size_t kMaxSpecLength = 20;

// Keeps a conversion in two forms: the decoded fields drive integer, character and string output,
// while the raw range lets AppendFloat pass the same text on to snprintf.
struct Conversion {
  bool left = false;   // '-'
  bool plus = false;   // '+'
  bool space = false;  // ' '
  bool alt = false;    // '#'
  bool zero = false;   // '0'
  int width = 0;
  int precision = -1;  // -1: none given
  char type = 0;
  size_t specBegin = 0;  // flags, width and precision as written: [specBegin, specEnd)
  size_t specEnd = 0;
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Flags may come in any order and repeat. Since '0' counts as a flag, a leading zero never reaches
// the width: "%08d" sets zero, then reads width 8.
bool SetFlag(char c, Conversion& conv) {
  switch (c) {
    case '-': conv.left = true; return true;
    case '+': conv.plus = true; return true;
    case ' ': conv.space = true; return true;
    case '#': conv.alt = true; return true;
    case '0': conv.zero = true; return true;
    default: return false;
  }
}

// Reads the conversion whose flags start at pos; pos is left on the conversion letter.
FormatStatus ParseConversion(const char* format, size_t length, size_t& pos, Conversion& conv) {
  // Works on a copy, so pos moves only when the conversion is accepted.
  size_t n = pos;
  while (n < length && SetFlag(format[n], conv)) ++n;
  int digits = 0;
  while (n < length && IsDigit(format[n])) {
    conv.width = conv.width * 10 + (format[n++] - '0');
    // The third digit fails, so the largest width is 99 and the int cannot overflow.
    if (++digits > kMaxFieldDigits) return FormatStatus::WidthTooLong;
  }
  if (n < length && format[n] == '.') {
    ++n;
    // A point without digits means precision 0, as in C, which is not the same as -1 for no point
    // at all.
    conv.precision = 0;
    digits = 0;
    while (n < length && IsDigit(format[n])) {
      conv.precision = conv.precision * 10 + (format[n++] - '0');
      if (++digits > kMaxFieldDigits) return FormatStatus::PrecisionTooLong;
    }
  }
  // Width, point and precision take at most 5 characters, so it takes 16 or more flags to fail
  // here. The limit keeps the copy in AppendFloat within its spec buffer.
  if (n - pos > kMaxSpecLength) return FormatStatus::FormatTooLong;
  // The format ended before a conversion letter, as in "%5". This must be tested before format[n]
  // is read.
  if (n >= length) return FormatStatus::InvalidFormat;
  conv.specBegin = pos;
  conv.specEnd = n;
  conv.type = format[n];
  pos = n;
  return FormatStatus::Ok;
}

void AppendPadding(std::string& out, int count, char c) {
  if (count > 0) out.append(static_cast<size_t>(count), c);
}

// Prefix, zeros and digits, padded with spaces to the width on the side the flags ask for.
void AppendField(std::string& out, const Conversion& conv, const char* prefix, size_t prefixLength,
                 int zeros, const char* digits, size_t digitCount) {
  int used = static_cast<int>(prefixLength + digitCount) + zeros;
  // The width is a minimum: a longer field makes pad negative and AppendPadding adds nothing.
  // "%6.3d" of 42 has one zero and two digits, so three spaces are added.
  int pad = conv.width - used;
  if (!conv.left) AppendPadding(out, pad, ' ');
  out.append(prefix, prefixLength);
  AppendPadding(out, zeros, '0');
  out.append(digits, digitCount);
  if (conv.left) AppendPadding(out, pad, ' ');
}

// Splits the value into prefix, zeros and digits, which AppendField joins. Only d and i are
// signed; the others read the same 32 bits as unsigned, so "%u" of -1 gives 4294967295.
void AppendInteger(std::string& out, const Conversion& conv, int32_t value) {
  bool isSigned = conv.type == 'd' || conv.type == 'i';
  unsigned base = 10;
  const char* digitSet = "0123456789abcdef";
  if (conv.type == 'o') base = 8;
  if (conv.type == 'x') base = 16;
  if (conv.type == 'X') {
    base = 16;
    digitSet = "0123456789ABCDEF";
  }
  bool negative = isSigned && value < 0;
  // Negating in unsigned arithmetic avoids the overflow that -value has for the most negative
  // integer: -2147483648 gives 2147483648.
  uint32_t magnitude = negative ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);

  // The longest case is 32 bits in octal, 11 digits; prefix and extra zeros are kept out of this
  // buffer.
  char buffer[16];
  char* end = buffer + sizeof(buffer);
  char* first = end;
  // As in C, zero with an explicit precision of 0 has no digits. Otherwise the do loop writes at
  // least one, so zero prints as "0".
  if (!(magnitude == 0 && conv.precision == 0)) {
    uint32_t m = magnitude;
    do {
      *--first = digitSet[m % base];
      m /= base;
    } while (m);
  }
  size_t digitCount = static_cast<size_t>(end - first);

  char prefix[2];
  size_t prefixLength = 0;
  if (negative)
    prefix[prefixLength++] = '-';
  else if (isSigned && conv.plus)
    prefix[prefixLength++] = '+';
  else if (isSigned && conv.space)
    prefix[prefixLength++] = ' ';
  // Base 16 is unsigned here, so a sign and "0x" never meet and two characters are enough.
  if (conv.alt && base == 16 && magnitude != 0) {
    prefix[prefixLength++] = '0';
    prefix[prefixLength++] = conv.type;
  }

  int zeros = conv.precision > static_cast<int>(digitCount) ? conv.precision - static_cast<int>(digitCount) : 0;
  // '#' with octal makes the first digit a zero.
  if (conv.alt && base == 8 && zeros == 0 && (digitCount == 0 || *first != '0')) zeros = 1;
  // The zero flag yields to '-' and to a precision. For "%05d" of -42 the prefix takes 1 and the
  // digits 2, so fill is 2 and the result is "-0042".
  if (conv.zero && !conv.left && conv.precision < 0) {
    int fill = conv.width - static_cast<int>(prefixLength + digitCount) - zeros;
    if (fill > 0) zeros += fill;
  }
  AppendField(out, conv, prefix, prefixLength, zeros, first, digitCount);
}

// Only the low eight bits are kept, so 321 gives 'A'. A value of 0 is appended as a real zero
// byte, because the length is passed explicitly.
void AppendCharacter(std::string& out, const Conversion& conv, int32_t value) {
  char c = static_cast<char>(static_cast<unsigned char>(value));
  AppendField(out, conv, nullptr, 0, 0, &c, 1);
}

void AppendString(std::string& out, const Conversion& conv, const char* text, size_t length) {
  // The text ends at its first zero byte, as C strings do.
  const void* zero = std::memchr(text, 0, length);
  if (zero) length = static_cast<size_t>(static_cast<const char*>(zero) - text);
  // The precision caps the length in bytes: "%.3s" of "abcdef" gives "abc".
  if (conv.precision >= 0 && static_cast<size_t>(conv.precision) < length) length = conv.precision;
  AppendField(out, conv, nullptr, 0, 0, text, length);
}

void AppendFloat(std::string& out, const Conversion& conv, const char* format, float value) {
  // Flags, width and precision are passed on as written; they were checked above.
  char spec[kMaxSpecLength + 4];
  size_t specLength = conv.specEnd - conv.specBegin;
  spec[0] = '%';
  std::memcpy(spec + 1, format + conv.specBegin, specLength);
  spec[specLength + 1] = conv.type;
  spec[specLength + 2] = '\0';
  // Widest result: 39 integer digits of FLT_MAX, a sign, a point and 99 decimals.
  char buffer[256];
  int n = std::snprintf(buffer, sizeof(buffer), spec, static_cast<double>(value));
  // snprintf returns the length it wanted to write, so the count is clipped to what the buffer
  // holds; a negative result appends nothing.
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof(buffer) ? n : sizeof(buffer) - 1);
}

}  // namespace

const char* FormatStatusMessage(FormatStatus status) {
  switch (status) {
    case FormatStatus::Ok: return "";
    case FormatStatus::NotEnoughParameters: return "not enough paramters for the given format string";
    case FormatStatus::WidthTooLong: return "width format too long";
    case FormatStatus::PrecisionTooLong: return "precision format too long";
    case FormatStatus::FormatTooLong: return "format too long";
    case FormatStatus::InvalidFormat: return "invalid format";
    case FormatStatus::IntegerExpected: return "integer expected for the specified format";
    case FormatStatus::FloatExpected: return "float expected for the specified format";
    case FormatStatus::StringExpected: return "string expected for the specified format";
  }
  return "invalid format";
}

// Output is appended as the scan goes, so after a failure out still holds the text produced before
// the bad conversion.
FormatStatus FormatText(const char* format, size_t length, const FormatArguments& args, std::string& out) {
  int nextArg = 0;
  int argCount = args.Count();
  size_t i = 0;
  while (i < length) {
    const void* found = std::memchr(format + i, '%', length - i);
    if (!found) {
      out.append(format + i, length - i);
      break;
    }
    size_t pct = static_cast<size_t>(static_cast<const char*>(found) - format);
    out.append(format + i, pct - i);
    i = pct + 1;
    // Handled before the argument check, so "%%" uses up no argument and works when none are left.
    if (i < length && format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    if (nextArg >= argCount) return FormatStatus::NotEnoughParameters;
    Conversion conv;
    FormatStatus status = ParseConversion(format, length, i, conv);
    if (status != FormatStatus::Ok) return status;
    switch (conv.type) {
      case 's': {
        const char* text;
        size_t textLength;
        if (!args.GetString(nextArg, text, textLength)) return FormatStatus::StringExpected;
        AppendString(out, conv, text, textLength);
        break;
      }
      case 'd': case 'i': case 'o': case 'u': case 'x': case 'X': case 'c': {
        int32_t value;
        if (!args.GetInteger(nextArg, value)) return FormatStatus::IntegerExpected;
        if (conv.type == 'c')
          AppendCharacter(out, conv, value);
        else
          AppendInteger(out, conv, value);
        break;
      }
      case 'f': case 'e': case 'E': case 'g': case 'G': {
        float value;
        if (!args.GetFloat(nextArg, value)) return FormatStatus::FloatExpected;
        AppendFloat(out, conv, format, value);
        break;
      }
      default:
        return FormatStatus::InvalidFormat;
    }
    // ParseConversion left i on the conversion letter; step past it.
    ++i;
    ++nextArg;
  }
  return FormatStatus::Ok;
}

}  // namespace sqstd
