// Verification of function prototypes crossing a closure stream: the VM trusts its code, so
// code from outside must be proven to stay inside its frame, its literals, its nested
// functions and its outers before it can run.
#pragma once
#include <string>
#include "sqfuncproto.h"

// Limits of the stream format; the writer refuses what the reader would refuse.
constexpr SQInteger kStreamMaxStack = 255;  // registers 0..254 (0xFF means "no register")
constexpr SQInteger kStreamMaxNesting = 200;  // nested function levels
// Per function: instructions, literals, locals, ... (verification keeps ~70 bytes per instruction)
constexpr SQUnsignedInteger kStreamMaxItems = 1u << 20;
constexpr SQUnsignedInteger kStreamMaxString = 1u << 28;

// Kinds of value a stream can hold (literals, names, default parameter values).
inline bool SQ_IsStreamValue(const SQObject& o) {
  return o._type == OT_NULL || o._type == OT_INTEGER || o._type == OT_FLOAT || o._type == OT_BOOL ||
         o._type == OT_STRING;
}

// Checks p and its nested functions (p is at nesting level depth, 0 for the top level).
// On failure returns false with the reason in err.
bool SQ_VerifyProto(const SQFunctionProto* p, SQInteger depth, std::string& err);
