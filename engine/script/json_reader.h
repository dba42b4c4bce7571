#pragma once
// JSON text (RFC 8259) to script values.
#include <cstddef>
#include <squirrel.h>

// Parses the whole text as exactly one JSON value with optional white space around it and
// pushes it: objects become tables (a repeated key keeps the last value), arrays arrays,
// numbers without fraction or exponent that fit 32 bits integers, other numbers floats.
// False for anything else, nesting deeper than kMaxJsonNesting included; the stack is then
// as before. Parsing is iterative, so hostile nesting cannot exhaust the C stack.
bool ParseJson(HSQUIRRELVM v, const char* text, size_t length);
