// printf-like formatting of the string library, independent of the virtual machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace sqstd {

enum class FormatStatus {
  Ok,
  NotEnoughParameters,
  WidthTooLong,
  PrecisionTooLong,
  FormatTooLong,
  InvalidFormat,
  IntegerExpected,
  FloatExpected,
  StringExpected,
};

// The message a script sees for a failed format.
const char* FormatStatusMessage(FormatStatus status);

// The values consumed by the conversions of a format string, by position from 0.
class FormatArguments {
 public:
  virtual ~FormatArguments() = default;
  virtual int Count() const = 0;
  // Integers and floats (truncated) are integers.
  virtual bool GetInteger(int index, int32_t& out) const = 0;
  // Integers and floats are floats.
  virtual bool GetFloat(int index, float& out) const = 0;
  virtual bool GetString(int index, const char*& text, size_t& length) const = 0;
};

// Appends to out the text of format[0, length) with its conversions replaced by the arguments.
// Conversions are those of C's printf without '*' and length modifiers: flags "-+ #0", a width and
// a precision of at most two digits each, and one of d i o u x X c f e E g G s, or "%%".
// The argument count is checked before a conversion is read; extra arguments are ignored.
FormatStatus FormatText(const char* format, size_t length, const FormatArguments& args, std::string& out);

}  // namespace sqstd
