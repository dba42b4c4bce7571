// Base library: registration of the global functions and of every default delegate.
#include "sqbaselib.h"

#include "baselib_common.h"
#include "sqlibhelpers.h"

namespace sqbase {

void RegisterEntries(HSQUIRRELVM v, SQInteger target, const NativeEntry* entries, size_t count) {
  if (target < 0) target = sq_gettop(v) + target + 1;
  for (size_t i = 0; i < count; ++i) {
    const NativeEntry& e = entries[i];
    sq_pushstring(v, e.name, -1);
    sq_newclosure(v, e.func, 0);
    sq_setparamscheck(v, e.nparams, e.typemask);
    sq_setnativeclosurename(v, -1, e.name);
    if (e.intrinsic) sq_setintrinsic(v, -1, e.intrinsic);
    sq_newslot(v, target, SQFalse);
  }
}

void RegisterDelegate(HSQUIRRELVM v, SQObjectType type, const NativeEntry* entries, size_t count) {
  if (SQ_FAILED(sq_getdefaultdelegate(v, type))) return;
  RegisterEntries(v, -1, entries, count);
  sq_poptop(v);
}

void RegisterWithStrings(HSQUIRRELVM v, SQObjectType type, const NativeEntry& entry,
                         const SQChar* const* strings, SQInteger count) {
  if (SQ_FAILED(sq_getdefaultdelegate(v, type))) return;
  sq_pushstring(v, entry.name, -1);
  for (SQInteger i = 0; i < count; ++i) sq_pushstring(v, strings[i], -1);
  // Takes the strings off the stack as free variables of the closure. Only delegate, name and
  // closure remain, which is why the slot is added at -3.
  sq_newclosure(v, entry.func, static_cast<SQUnsignedInteger>(count));
  sq_setparamscheck(v, entry.nparams, entry.typemask);
  sq_setnativeclosurename(v, -1, entry.name);
  sq_newslot(v, -3, SQFalse);
  sq_poptop(v);
}

// Negative bounds count from the end: with length 5, -3 and -1 become 2 and 4. Since end >= start
// is tested first, checking start against 0 and end against length is enough to keep both in
// range. The caller's variables are changed even when an error text is returned.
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
  // RegisterGlobals needs the root table on top; the delegate groups after it fetch their own
  // target tables.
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
