// Shared pieces of the base library: the registration table row and small stack helpers.
#pragma once
#include <stddef.h>

#include "squirrel.h"

namespace sqbase {

// One native function as registered: script name (also its debug name), the parameter count
// policy of sq_setparamscheck ('this' included, 0 = unchecked) and the type mask.
struct NativeEntry {
  const SQChar* name;
  SQFUNCTION func;
  SQInteger nparams;
  const SQChar* typemask;
  int intrinsic = 0;  // the SQIntrinsic the loop runs in place of func, 0: none
};

// Adds every entry as a slot of the table at stack index `target`.
void RegisterEntries(HSQUIRRELVM v, SQInteger target, const NativeEntry* entries, size_t count);

template <size_t N>
inline void RegisterEntries(HSQUIRRELVM v, SQInteger target, const NativeEntry (&entries)[N]) {
  RegisterEntries(v, target, entries, N);
}

// Pushes the default delegate of `type`, runs the entries into it and pops it again.
void RegisterDelegate(HSQUIRRELVM v, SQObjectType type, const NativeEntry* entries, size_t count);

template <size_t N>
inline void RegisterDelegate(HSQUIRRELVM v, SQObjectType type, const NativeEntry (&entries)[N]) {
  RegisterDelegate(v, type, entries, N);
}

// Adds one function to the default delegate of `type` with `count` strings as its free
// variables (stack indices nparams+1.. inside the call), so it can return them without
// creating strings.
void RegisterWithStrings(HSQUIRRELVM v, SQObjectType type, const NativeEntry& entry,
                         const SQChar* const* strings, SQInteger count);

// Integer argument (integer or float, floats truncated); the caller's type mask guarantees it.
inline SQInteger IntArg(HSQUIRRELVM v, SQInteger idx) {
  SQInteger i = 0;
  sq_getinteger(v, idx, &i);
  return i;
}

// Element `index` of the array at stack index `arr` pushed on top; false if out of range.
inline bool PushElement(HSQUIRRELVM v, SQInteger arr, SQInteger index) {
  sq_pushinteger(v, index);
  if (SQ_FAILED(sq_rawget(v, arr))) return false;
  return true;
}

// Resolves slice bounds the way both string.slice and array.slice do; returns the error text
// or nullptr.
const SQChar* ResolveSlice(SQInteger length, SQInteger& start, SQInteger& end);

// The per-type groups, each filling its own default delegate (or the root table for globals,
// which must be on top of the stack).
void RegisterGlobals(HSQUIRRELVM v);
void RegisterNumberDelegates(HSQUIRRELVM v);
void RegisterStringDelegate(HSQUIRRELVM v);
void RegisterTableDelegate(HSQUIRRELVM v);
void RegisterArrayDelegate(HSQUIRRELVM v);
void RegisterClosureDelegate(HSQUIRRELVM v);
void RegisterClassDelegates(HSQUIRRELVM v);
void RegisterCoroutineDelegates(HSQUIRRELVM v);

// Methods every reference type's delegate shares.
SQInteger WeakrefMethod(HSQUIRRELVM v);
SQInteger TostringMethod(HSQUIRRELVM v);

// array.sort, in its own file because of its size.
SQInteger ArraySort(HSQUIRRELVM v);

}  // namespace sqbase
