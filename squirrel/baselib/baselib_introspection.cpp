// Methods that describe a value's internals: generator.getstatus and function.getinfos.
//
// The standard embedding API has no call for a generator's state nor for a script closure's
// parameter list, so these use two core entry points declared weak below. While the core
// does not provide them, getstatus raises an error and getinfos reports only what the
// standard API knows (native, name).
#include "baselib_common.h"
#include "baselib_introspection.h"

extern "C" {
// State of the generator at idx: 0 suspended, 1 running, 2 dead; -1 if it is none.
__attribute__((weak)) SQInteger sq_getgeneratorstate(HSQUIRRELVM v, SQInteger idx);
// Pushes the getinfos table of the closure at idx: a script closure gives {native = false,
// name, src, parameters, defparams, varargs}, a native one {native = true, name,
// paramscheck, typecheck}.
__attribute__((weak)) SQRESULT sq_getclosureinfos(HSQUIRRELVM v, SQInteger idx);
}

namespace sqbase {
namespace {

SQInteger GeneratorGetStatus(HSQUIRRELVM v) {
  if (!sq_getgeneratorstate) return sq_throwerror(v, "generator status is not available");
  switch (sq_getgeneratorstate(v, 1)) {
    case 0: sq_pushstring(v, "suspended", -1); break;
    case 1: sq_pushstring(v, "running", -1); break;
    default: sq_pushstring(v, "dead", -1); break;
  }
  return 1;
}

const NativeEntry kGeneratorMethods[] = {
    {"getstatus", GeneratorGetStatus, 1, "g"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
};

void SetSlotFromTop(HSQUIRRELVM v, SQInteger table, const SQChar* key) {
  sq_pushstring(v, key, -1);
  sq_push(v, -2);
  sq_newslot(v, table, SQFalse);
  sq_poptop(v);
}

}  // namespace

SQInteger ClosureGetInfos(HSQUIRRELVM v) {
  if (sq_getclosureinfos) {
    if (SQ_FAILED(sq_getclosureinfos(v, 1))) return SQ_ERROR;
    return 1;
  }
  sq_newtable(v);
  SQInteger table = sq_gettop(v);
  sq_pushbool(v, sq_gettype(v, 1) == OT_NATIVECLOSURE ? SQTrue : SQFalse);
  SetSlotFromTop(v, table, "native");
  if (SQ_FAILED(sq_getclosurename(v, 1))) sq_pushnull(v);
  SetSlotFromTop(v, table, "name");
  sq_settop(v, table);
  return 1;
}

void RegisterGeneratorDelegate(HSQUIRRELVM v) { RegisterDelegate(v, OT_GENERATOR, kGeneratorMethods); }

}  // namespace sqbase
