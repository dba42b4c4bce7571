// The string library: format, strip, lstrip, rstrip, split, escape, startswith, endswith, and the
// registration of the regexp class.
#include <cstring>
#include <string>

#include "sqstd_format.h"
#include "sqstd_regexp_class.h"
#include "sqstd_register.h"
#include "sqstdstring.h"

namespace {

// The arguments of a format call: the values above the format string on the stack.
class StackFormatArguments : public sqstd::FormatArguments {
 public:
  StackFormatArguments(HSQUIRRELVM v, SQInteger formatIndex)
      : v_(v), first_(formatIndex + 1), count_(static_cast<int>(sq_gettop(v) - formatIndex)) {}
  int Count() const override { return count_; }
  bool GetInteger(int index, int32_t& out) const override {
    if (!IsNumber(index)) return false;
    SQInteger i;
    sq_getinteger(v_, first_ + index, &i);
    out = i;
    return true;
  }
  bool GetFloat(int index, float& out) const override {
    if (!IsNumber(index)) return false;
    return SQ_SUCCEEDED(sq_getfloat(v_, first_ + index, &out));
  }
  bool GetString(int index, const char*& text, size_t& length) const override {
    if (sq_gettype(v_, first_ + index) != OT_STRING) return false;
    SQInteger size;
    sq_getstringandsize(v_, first_ + index, &text, &size);
    length = static_cast<size_t>(size);
    return true;
  }

 private:
  bool IsNumber(int index) const {
    SQObjectType t = sq_gettype(v_, first_ + index);
    return t == OT_INTEGER || t == OT_FLOAT;
  }
  HSQUIRRELVM v_;
  SQInteger first_;
  int count_;
};

// Formatting and escaping build their result here. It keeps its capacity between calls, unless a
// huge result made it grow.
std::string& ResultBuffer() {
  constexpr size_t kKeptCapacity = 1 << 20;
  static thread_local std::string buffer;
  if (buffer.capacity() > kKeptCapacity) std::string().swap(buffer);
  buffer.clear();
  return buffer;
}

// Formats from the string at formatIndex into out; on failure the VM error is set.
bool FormatFromStack(HSQUIRRELVM v, SQInteger formatIndex, std::string& out) {
  if (formatIndex < 0) formatIndex += sq_gettop(v) + 1;
  const SQChar* format;
  SQInteger length;
  if (SQ_FAILED(sq_getstringandsize(v, formatIndex, &format, &length))) {
    sq_throwerror(v, "string expected for the format");
    return false;
  }
  sqstd::FormatStatus status =
      sqstd::FormatText(format, static_cast<size_t>(length), StackFormatArguments(v, formatIndex), out);
  if (status != sqstd::FormatStatus::Ok) {
    sq_throwerror(v, sqstd::FormatStatusMessage(status));
    return false;
  }
  return true;
}

SQInteger StringFormat(HSQUIRRELVM v) {
  std::string& out = ResultBuffer();
  if (!FormatFromStack(v, 2, out)) return SQ_ERROR;
  sq_pushstring(v, out.data(), static_cast<SQInteger>(out.size()));
  return 1;
}

bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Pushes [begin, end) of the string argument, reusing the argument when nothing was removed.
SQInteger PushPart(HSQUIRRELVM v, const SQChar* s, SQInteger length, SQInteger begin, SQInteger end) {
  if (begin == 0 && end == length)
    sq_push(v, 2);
  else
    sq_pushstring(v, s + begin, end - begin);
  return 1;
}

template <bool kLeft, bool kRight>
SQInteger StringStrip(HSQUIRRELVM v) {
  const SQChar* s;
  SQInteger length;
  sq_getstringandsize(v, 2, &s, &length);
  SQInteger begin = 0, end = length;
  if (kLeft)
    while (begin < end && IsSpace(s[begin])) ++begin;
  if (kRight)
    while (end > begin && IsSpace(s[end - 1])) --end;
  return PushPart(v, s, length, begin, end);
}

// Fields between separator bytes; an empty field after a final separator is left out.
SQInteger StringSplit(HSQUIRRELVM v) {
  const SQChar *s, *seps;
  SQInteger length, sepCount;
  sq_getstringandsize(v, 2, &s, &length);
  sq_getstringandsize(v, 3, &seps, &sepCount);
  if (sepCount == 0) return sq_throwerror(v, "empty separators string");
  bool isSeparator[256] = {};
  for (SQInteger i = 0; i < sepCount; ++i) isSeparator[static_cast<unsigned char>(seps[i])] = true;
  sq_newarray(v, 0);
  SQInteger fieldStart = 0;
  for (SQInteger i = 0; i < length; ++i) {
    if (!isSeparator[static_cast<unsigned char>(s[i])]) continue;
    sq_pushstring(v, s + fieldStart, i - fieldStart);
    sq_arrayappend(v, -2);
    fieldStart = i + 1;
  }
  if (fieldStart < length) {
    sq_pushstring(v, s + fieldStart, length - fieldStart);
    sq_arrayappend(v, -2);
  }
  return 1;
}

// Quotes and backslash get a backslash, the zero byte is \0, every other control byte and every
// byte from 128 up is \x and two hex digits.
SQInteger StringEscape(HSQUIRRELVM v) {
  const SQChar* s;
  SQInteger length;
  sq_getstringandsize(v, 2, &s, &length);
  static const char kHex[] = "0123456789abcdef";
  std::string& out = ResultBuffer();
  for (SQInteger i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\'' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c == 0) {
      out.append("\\0", 2);
    } else if (c < 32 || c >= 127) {
      char hex[4] = {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
      out.append(hex, 4);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (out.size() == static_cast<size_t>(length)) return PushPart(v, s, length, 0, length);
  sq_pushstring(v, out.data(), static_cast<SQInteger>(out.size()));
  return 1;
}

template <bool kAtEnd>
SQInteger StringHasAffix(HSQUIRRELVM v) {
  const SQChar *s, *affix;
  SQInteger length, affixLength;
  sq_getstringandsize(v, 2, &s, &length);
  sq_getstringandsize(v, 3, &affix, &affixLength);
  bool result = affixLength <= length &&
                std::memcmp(s + (kAtEnd ? length - affixLength : 0), affix, static_cast<size_t>(affixLength)) == 0;
  sq_pushbool(v, result ? SQTrue : SQFalse);
  return 1;
}

const SQRegFunction kStringFunctions[] = {
    {"format", StringFormat, -2, ".s"},
    {"strip", StringStrip<true, true>, 2, ".s"},
    {"lstrip", StringStrip<true, false>, 2, ".s"},
    {"rstrip", StringStrip<false, true>, 2, ".s"},
    {"split", StringSplit, 3, ".ss"},
    {"escape", StringEscape, 2, ".s"},
    {"startswith", StringHasAffix<false>, 3, ".ss"},
    {"endswith", StringHasAffix<true>, 3, ".ss"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

SQRESULT sqstd_format(HSQUIRRELVM v, SQInteger nformatstringidx, SQInteger* outlen, SQChar** output) {
  std::string& out = ResultBuffer();
  if (!FormatFromStack(v, nformatstringidx, out)) return SQ_ERROR;
  SQChar* dest = sq_getscratchpad(v, static_cast<SQInteger>(out.size() + 1));
  std::memcpy(dest, out.data(), out.size());
  dest[out.size()] = '\0';
  *outlen = static_cast<SQInteger>(out.size());
  *output = dest;
  return SQ_OK;
}

SQRESULT sqstd_register_stringlib(HSQUIRRELVM v) {
  sqstd::RegisterFunctions(v, kStringFunctions);
  return sqstd::RegisterRegexpClass(v);
}
