// Default delegates of integers, floats and bools: conversions between the scalar types.
#include <stdio.h>

#include "baselib_common.h"
#include "baselib_convert.h"

namespace sqbase {
namespace {

// The receiver at stack index 1 selects the branch. An integer is pushed back unchanged and a
// float goes through FloatToInteger. The default branch serves bools, because the type mask "n|b"
// admits nothing else.
SQInteger ToInteger(HSQUIRRELVM v) {
  switch (sq_gettype(v, 1)) {
    case OT_INTEGER:
      sq_push(v, 1);
      break;
    case OT_FLOAT: {
      SQFloat f = 0;
      sq_getfloat(v, 1, &f);
      sq_pushinteger(v, FloatToInteger(f));
      break;
    }
    default: {
      SQBool b = SQFalse;
      sq_getbool(v, 1, &b);
      sq_pushinteger(v, b ? 1 : 0);
      break;
    }
  }
  return 1;
}

SQInteger ToFloat(HSQUIRRELVM v) {
  switch (sq_gettype(v, 1)) {
    case OT_FLOAT:
      sq_push(v, 1);
      break;
    case OT_INTEGER: {
      SQInteger i = 0;
      sq_getinteger(v, 1, &i);
      // The cast can round: where SQFloat is a 32-bit float, 16777217 becomes 16777216.
      sq_pushfloat(v, static_cast<SQFloat>(i));
      break;
    }
    default: {
      SQBool b = SQFalse;
      sq_getbool(v, 1, &b);
      sq_pushfloat(v, b ? 1.0f : 0.0f);
      break;
    }
  }
  return 1;
}

SQInteger ToString(HSQUIRRELVM v) {
  // 64 bytes are ample for either format below. "%g" keeps six significant digits, so 1234567.0
  // prints as 1.23457e+06.
  char buf[64];
  switch (sq_gettype(v, 1)) {
    case OT_INTEGER: {
      SQInteger i = 0;
      sq_getinteger(v, 1, &i);
      snprintf(buf, sizeof buf, "%d", static_cast<int>(i));
      break;
    }
    case OT_FLOAT: {
      SQFloat f = 0;
      sq_getfloat(v, 1, &f);
      snprintf(buf, sizeof buf, "%g", static_cast<double>(f));
      break;
    }
    default: {
      SQBool b = SQFalse;
      sq_getbool(v, 1, &b);
      // Bools return from here directly, since buf is never filled on this path.
      sq_pushstring(v, b ? "true" : "false", -1);
      return 1;
    }
  }
  sq_pushstring(v, buf, -1);
  return 1;
}

// The character whose code is the low byte of the (truncated) number.
SQInteger ToChar(HSQUIRRELVM v) {
  SQInteger code = 0;
  if (sq_gettype(v, 1) == OT_FLOAT) {
    SQFloat f = 0;
    sq_getfloat(v, 1, &f);
    code = FloatToInteger(f);
  } else {
    sq_getinteger(v, 1, &code);
  }
  // Masking wraps codes outside 0 to 255: 321 gives 65, the letter A, and -1 gives 255.
  SQChar c = static_cast<SQChar>(code & 0xff);
  // The length is passed explicitly because c has no terminator; it also lets code 0 yield a
  // one-character string.
  sq_pushstring(v, &c, 1);
  return 1;
}

// Integers and floats share this table, which is why its functions switch on the receiver's type.
// Bools get their own table, without tochar.
const NativeEntry kNumberMethods[] = {
    {"tofloat", ToFloat, 1, "n|b"},       {"tostring", ToString, 1, "n|b"},
    {"tointeger", ToInteger, 1, "n|b"},   {"tochar", ToChar, 1, "n"},
    {"weakref", WeakrefMethod, 1, "."},
};

const NativeEntry kBoolMethods[] = {
    {"tofloat", ToFloat, 1, "n|b"},
    {"tostring", ToString, 1, "n|b"},
    {"tointeger", ToInteger, 1, "n|b"},
    {"weakref", WeakrefMethod, 1, "."},
};

}  // namespace

void RegisterNumberDelegates(HSQUIRRELVM v) {
  RegisterDelegate(v, OT_INTEGER, kNumberMethods);
  RegisterDelegate(v, OT_FLOAT, kNumberMethods);
  RegisterDelegate(v, OT_BOOL, kBoolMethods);
}

}  // namespace sqbase
