#pragma once
// Compact JSON text of script values: null, bools, integers, floats, strings, arrays and
// tables whose keys are all strings.
#include <cstddef>
#include <string>
#include <squirrel.h>

// Containers nested deeper than this are neither written nor read as JSON.
constexpr int kMaxJsonNesting = 1000;

// Appends the value at stack index idx to out. False (out then holds a partial text) for
// values JSON cannot hold (infinite and NaN floats included), non-string keys, structures
// that contain themselves and nesting deeper than kMaxJsonNesting. The stack is left as it
// was.
bool AppendJsonValue(HSQUIRRELVM v, SQInteger idx, std::string& out);

// A float as the default formatting of a text stream writes a single-precision value: six
// significant digits, the shorter of fixed and exponent notation, no trailing zeros.
void AppendJsonFloat(float value, std::string& out);

// A quoted string with the escapes JSON requires: '"', '\\' and every control character.
void AppendJsonString(const char* text, size_t length, std::string& out);
