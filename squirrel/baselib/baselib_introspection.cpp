// Methods that describe a value's internals: generator.getstatus and function.getinfos.
//
// The standard embedding API has no call for a generator's state nor for a script closure's
// parameter list; the core provides these two entry points for the base library.
#include "baselib_common.h"
#include "baselib_introspection.h"

extern "C" {
// State of the generator at idx: 0 suspended, 1 running, 2 dead; -1 if it is none.
SQInteger sq_getgeneratorstate(HSQUIRRELVM v, SQInteger idx);
// Pushes the getinfos table of the closure at idx: a script closure gives {native = false,
// name, src, parameters, defparams, varargs}, a native one {native = true, name,
// paramscheck, typecheck}.
SQRESULT sq_getclosureinfos(HSQUIRRELVM v, SQInteger idx);
}

namespace sqbase {
namespace {

// The status names are the closure's free variables, at stack indices 2 (suspended),
// 3 (running) and 4 (dead).
SQInteger GeneratorGetStatus(HSQUIRRELVM v) {
  SQInteger state = sq_getgeneratorstate(v, 1);
  sq_push(v, 2 + (state >= 0 && state <= 2 ? state : 2));
  return 1;
}

const SQChar* const kGeneratorStates[] = {"suspended", "running", "dead"};
const NativeEntry kGeneratorStatus = {"getstatus", GeneratorGetStatus, 1, "g"};

const NativeEntry kGeneratorMethods[] = {
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
};

}  // namespace

SQInteger ClosureGetInfos(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_getclosureinfos(v, 1))) return SQ_ERROR;
  return 1;
}

void RegisterGeneratorDelegate(HSQUIRRELVM v) {
  RegisterDelegate(v, OT_GENERATOR, kGeneratorMethods);
  RegisterWithStrings(v, OT_GENERATOR, kGeneratorStatus, kGeneratorStates, 3);
}

}  // namespace sqbase
