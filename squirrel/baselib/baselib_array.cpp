// Default delegate of arrays: stack and list operations, slicing, searching and the
// functional methods that call back into scripts.
#include <string.h>

#include "baselib_common.h"
#include "sqlibhelpers.h"

namespace sqbase {
namespace {

SQInteger ArrayLen(HSQUIRRELVM v) {
  sq_pushinteger(v, sq_getsize(v, 1));
  return 1;
}

SQInteger ArrayAppend(HSQUIRRELVM v) {
  sq_arrayappend(v, 1);
  return 0;
}

SQInteger ArrayExtend(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, 2);  // fixed first, so extending by itself doubles once
  for (SQInteger i = 0; i < n; ++i) {
    if (!PushElement(v, 2, i)) break;
    sq_arrayappend(v, 1);
  }
  return 0;
}

SQInteger ArrayPop(HSQUIRRELVM v) {
  if (sq_getsize(v, 1) == 0) return sq_throwerror(v, "empty array");
  if (SQ_FAILED(sq_arraypop(v, 1, SQTrue))) return SQ_ERROR;
  return 1;
}

SQInteger ArrayTop(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, 1);
  if (n == 0) return sq_throwerror(v, "top() on a empty array");
  // top() hands back the stored value itself (a weak reference stays one, unlike indexing),
  // which only pop gives: take it and put it back.
  if (SQ_FAILED(sq_arraypop(v, 1, SQTrue))) return SQ_ERROR;
  sq_push(v, -1);
  sq_arrayappend(v, 1);
  return 1;
}

SQInteger ArrayInsert(HSQUIRRELVM v) {
  SQInteger idx = IntArg(v, 2);
  if (idx < 0 || idx > sq_getsize(v, 1)) return sq_throwerror(v, "index out of range");
  if (SQ_FAILED(sq_arrayinsert(v, 1, idx))) return SQ_ERROR;  // takes the value on top
  return 0;
}

SQInteger ArrayRemove(HSQUIRRELVM v) {
  SQInteger idx = IntArg(v, 2);
  if (idx < 0 || idx >= sq_getsize(v, 1)) return sq_throwerror(v, "idx out of range");
  PushElement(v, 1, idx);
  if (SQ_FAILED(sq_arrayremove(v, 1, idx))) return SQ_ERROR;
  return 1;
}

SQInteger ArrayResize(HSQUIRRELVM v) {
  SQInteger size = IntArg(v, 2);
  if (size < 0) return sq_throwerror(v, "resizing to negative length");
  SQInteger old = sq_getsize(v, 1);
  if (SQ_FAILED(sq_arrayresize(v, 1, size))) return SQ_ERROR;
  if (sq_gettop(v) > 2 && size > old) {
    HSQOBJECT fill;
    sq_getstackobj(v, 3, &fill);
    sq_arrayfill(v, 1, old, size, fill);
  }
  return 0;
}

SQInteger ArrayReverse(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_arrayreverse(v, 1))) return SQ_ERROR;
  return 0;
}

SQInteger ArraySlice(HSQUIRRELVM v) {
  SQInteger len = sq_getsize(v, 1);
  SQInteger top = sq_gettop(v);
  SQInteger start = top > 1 ? IntArg(v, 2) : 0;
  SQInteger end = top > 2 ? IntArg(v, 3) : len;
  if (const SQChar* err = ResolveSlice(len, start, end)) return sq_throwerror(v, err);
  sq_newarray(v, end - start);
  SQInteger out = sq_gettop(v);
  for (SQInteger i = start; i < end; ++i) {
    sq_pushinteger(v, i - start);
    PushElement(v, 1, i);
    sq_rawset(v, out);
  }
  return 1;
}

SQInteger ArrayClear(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_clear(v, 1))) return SQ_ERROR;
  return 0;
}

// Callbacks: the function stays at stack index 2, the array (index 1) is their 'this'; the
// values go straight to the callee (sq_callvalues), which pushes its result.
const SQInteger kArray = 1, kCallee = 2;

SQInteger ArrayMap(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, kArray);
  sq_newarray(v, 0);
  SQInteger out = sq_gettop(v);
  HSQOBJECT args[2];
  sq_getstackobj(v, kArray, &args[0]);
  for (SQInteger i = 0; i < n; ++i) {
    if (!sq_arrayelement(v, kArray, i, &args[1])) break;  // a callback shrank the array
    if (SQ_FAILED(sq_callvalues(v, kCallee, args, 2))) return SQ_ERROR;
    sq_arrayappend(v, out);
  }
  sq_settop(v, out);
  return 1;
}

SQInteger ArrayApply(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, kArray);
  SQInteger top = sq_gettop(v);
  HSQOBJECT args[2];
  sq_getstackobj(v, kArray, &args[0]);
  for (SQInteger i = 0; i < n; ++i) {
    if (!sq_arrayelement(v, kArray, i, &args[1])) break;
    if (SQ_FAILED(sq_callvalues(v, kCallee, args, 2))) return SQ_ERROR;
    sq_pushinteger(v, i);
    sq_push(v, -2);
    if (SQ_FAILED(sq_rawset(v, kArray))) break;  // the callback shrank the array
    sq_poptop(v);
  }
  sq_settop(v, top);
  return 0;
}

SQInteger ArrayReduce(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, kArray);
  if (n == 0) return 0;
  SQInteger acc = sq_gettop(v) + 1;
  PushElement(v, kArray, 0);
  HSQOBJECT args[3];
  sq_getstackobj(v, kArray, &args[0]);
  for (SQInteger i = 1; i < n; ++i) {
    sq_getstackobj(v, acc, &args[1]);
    if (!sq_arrayelement(v, kArray, i, &args[2])) break;
    if (SQ_FAILED(sq_callvalues(v, kCallee, args, 3))) return SQ_ERROR;
    sq_remove(v, acc);  // the result becomes the accumulator
  }
  sq_settop(v, acc);
  return 1;
}

SQInteger ArrayFilter(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, kArray);
  sq_newarray(v, 0);
  SQInteger out = sq_gettop(v);
  HSQOBJECT args[3];
  sq_getstackobj(v, kArray, &args[0]);
  for (SQInteger i = 0; i < n; ++i) {
    if (!sq_arrayelement(v, kArray, i, &args[2])) break;
    // appended before the call, so the value stays alive whatever the callback does
    sq_pushobject(v, args[2]);
    sq_arrayappend(v, out);
    args[1]._type = OT_INTEGER;
    args[1]._unVal.raw = 0;
    args[1]._unVal.nInteger = i;
    if (SQ_FAILED(sq_callvalues(v, kCallee, args, 3))) return SQ_ERROR;
    SQBool keep = SQFalse;
    sq_tobool(v, -1, &keep);
    sq_poptop(v);
    if (!keep) sq_arraypop(v, out, SQFalse);
  }
  sq_settop(v, out);
  return 1;
}

// The == of the language for the values at two stack indices: numbers compare across
// integer and float (float against float bitwise), strings by content, everything else
// by identity.
bool StackValuesEqual(HSQUIRRELVM v, SQInteger a, SQInteger b) {
  SQObjectType ta = sq_gettype(v, a), tb = sq_gettype(v, b);
  if (ta != tb) {
    if ((ta & SQOBJECT_NUMERIC) && (tb & SQOBJECT_NUMERIC)) {
      SQFloat fa = 0, fb = 0;
      sq_getfloat(v, a, &fa);
      sq_getfloat(v, b, &fb);
      return fa == fb;
    }
    return false;
  }
  switch (ta) {
    case OT_NULL: return true;
    case OT_INTEGER: return IntArg(v, a) == IntArg(v, b);
    case OT_FLOAT: {
      SQFloat fa = 0, fb = 0;
      sq_getfloat(v, a, &fa);
      sq_getfloat(v, b, &fb);
      return memcmp(&fa, &fb, sizeof fa) == 0;
    }
    case OT_BOOL: {
      SQBool ba = SQFalse, bb = SQFalse;
      sq_getbool(v, a, &ba);
      sq_getbool(v, b, &bb);
      return ba == bb;
    }
    case OT_STRING: {
      const SQChar *sa = nullptr, *sb = nullptr;
      SQInteger la = 0, lb = 0;
      sq_getstringandsize(v, a, &sa, &la);
      sq_getstringandsize(v, b, &sb, &lb);
      return la == lb && (sa == sb || memcmp(sa, sb, static_cast<size_t>(la)) == 0);
    }
    default: {
      HSQOBJECT oa, ob;
      sq_getstackobj(v, a, &oa);
      sq_getstackobj(v, b, &ob);
      return oa._unVal.pRefCounted == ob._unVal.pRefCounted;
    }
  }
}

SQInteger ArrayFind(HSQUIRRELVM v) {
  SQInteger n = sq_getsize(v, 1);
  for (SQInteger i = 0; i < n; ++i) {
    if (!PushElement(v, 1, i)) break;
    bool same = StackValuesEqual(v, -1, 2);
    sq_poptop(v);
    if (same) {
      sq_pushinteger(v, i);
      return 1;
    }
  }
  return 0;
}

const NativeEntry kArrayMethods[] = {
    {"len", ArrayLen, 1, "a", SQI_ARRAY_LEN},
    {"append", ArrayAppend, 2, "a", SQI_ARRAY_APPEND},
    {"push", ArrayAppend, 2, "a", SQI_ARRAY_APPEND},
    {"extend", ArrayExtend, 2, "aa"},
    {"pop", ArrayPop, 1, "a", SQI_ARRAY_POP},
    {"top", ArrayTop, 1, "a", SQI_ARRAY_TOP},
    {"insert", ArrayInsert, 3, "an"},
    {"remove", ArrayRemove, 2, "an"},
    {"resize", ArrayResize, -2, "an"},
    {"sort", ArraySort, -1, "ac"},
    {"reverse", ArrayReverse, 1, "a"},
    {"slice", ArraySlice, -1, "ann"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
    {"clear", ArrayClear, 1, "a"},
    {"map", ArrayMap, 2, "ac"},
    {"apply", ArrayApply, 2, "ac"},
    {"reduce", ArrayReduce, 2, "ac"},
    {"filter", ArrayFilter, 2, "ac"},
    {"find", ArrayFind, 2, "a."},
};

}  // namespace

void RegisterArrayDelegate(HSQUIRRELVM v) { RegisterDelegate(v, OT_ARRAY, kArrayMethods); }

}  // namespace sqbase
