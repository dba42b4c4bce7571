// Number conversions shared by the scalar and string delegates.
#pragma once
#include "squirrel.h"

namespace sqbase {

// Truncates toward zero; NaN and values outside the integer range give the smallest integer
// (what the processor's conversion gives, so scripts see one result everywhere).
SQInteger FloatToInteger(SQFloat f);

// Result of reading a number at the start of a string.
struct ParsedNumber {
  bool isFloat;
  SQInteger i;
  SQFloat f;
};

// Reads the longest valid number prefix of `s` (leading white space and a sign allowed).
// In base 10, text containing '.', 'e' or 'E' is read as a float; integer text is clamped
// to the integer range. Returns false when no digit could be read.
bool ParseNumber(const SQChar* s, int base, ParsedNumber& out);

}  // namespace sqbase
