// Base library: registration of the global functions and of every default delegate.
#include "sqbaselib.h"

#include "baselib_common.h"

namespace sqbase {

void RegisterEntries(HSQUIRRELVM v, SQInteger target, const NativeEntry* entries, size_t count) {
  if (target < 0) target = sq_gettop(v) + target + 1;
  for (size_t i = 0; i < count; ++i) {
    const NativeEntry& e = entries[i];
    sq_pushstring(v, e.name, -1);
    sq_newclosure(v, e.func, 0);
    sq_setparamscheck(v, e.nparams, e.typemask);
    sq_setnativeclosurename(v, -1, e.name);
    sq_newslot(v, target, SQFalse);
  }
}

void RegisterDelegate(HSQUIRRELVM v, SQObjectType type, const NativeEntry* entries, size_t count) {
  if (SQ_FAILED(sq_getdefaultdelegate(v, type))) return;
  RegisterEntries(v, -1, entries, count);
  sq_poptop(v);
}

const SQChar* RawTypeName(SQObjectType t) {
  switch (t) {
    case OT_NULL: return "null";
    case OT_INTEGER: return "integer";
    case OT_FLOAT: return "float";
    case OT_BOOL: return "bool";
    case OT_STRING: return "string";
    case OT_TABLE: return "table";
    case OT_ARRAY: return "array";
    case OT_USERDATA: return "userdata";
    case OT_CLOSURE:
    case OT_NATIVECLOSURE: return "function";
    case OT_GENERATOR: return "generator";
    case OT_USERPOINTER: return "userpointer";
    case OT_THREAD: return "thread";
    case OT_FUNCPROTO: return "function";
    case OT_CLASS: return "class";
    case OT_INSTANCE: return "instance";
    case OT_WEAKREF: return "weakref";
    case OT_OUTER: return "outer";
  }
  return "unknown";
}

const SQChar* ResolveSlice(SQInteger length, SQInteger& start, SQInteger& end) {
  if (start < 0) start += length;
  if (end < 0) end += length;
  if (end < start) return "wrong indexes";
  if (start < 0 || end > length) return "slice out of range";
  return nullptr;
}

SQInteger WeakrefMethod(HSQUIRRELVM v) {
  sq_weakref(v, 1);
  return 1;
}

SQInteger TostringMethod(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_tostring(v, 1))) return SQ_ERROR;
  return 1;
}

}  // namespace sqbase

void sqbase_register(HSQUIRRELVM v) {
  using namespace sqbase;
  SQInteger top = sq_gettop(v);
  sq_pushroottable(v);
  RegisterGlobals(v);
  sq_settop(v, top);
  RegisterNumberDelegates(v);
  RegisterStringDelegate(v);
  RegisterTableDelegate(v);
  RegisterArrayDelegate(v);
  RegisterClosureDelegate(v);
  RegisterClassDelegates(v);
  RegisterCoroutineDelegates(v);
  sq_settop(v, top);
}
