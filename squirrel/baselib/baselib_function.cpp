// Default delegate of functions (script and native closures): calls with an explicit
// environment, environment and root binding, and getinfos.
#include "baselib_common.h"
#include "baselib_introspection.h"

namespace sqbase {
namespace {

// call(env, args...) and pcall(env, args...): the closure at index 1 is followed by exactly
// the 'this' and the arguments it needs, so the frame itself is the call.
SQInteger CallWithEnv(HSQUIRRELVM v, SQBool raiseerror) {
  SQInteger nparams = sq_gettop(v) - 1;
  if (nparams == 0) return sq_throwerror(v, "wrong number of parameters");  // no 'this'
  if (SQ_FAILED(sq_call(v, nparams, SQTrue, raiseerror))) return SQ_ERROR;
  return 1;
}

SQInteger ClosureCall(HSQUIRRELVM v) { return CallWithEnv(v, SQTrue); }
SQInteger ClosurePCall(HSQUIRRELVM v) { return CallWithEnv(v, SQFalse); }

// acall([env, args...]) and pacall: the array holds 'this' and the arguments.
SQInteger CallWithArray(HSQUIRRELVM v, SQBool raiseerror) {
  SQInteger n = sq_getsize(v, 2);
  if (n == 0) return sq_throwerror(v, "wrong number of parameters");
  sq_push(v, 1);
  for (SQInteger i = 0; i < n; ++i) PushElement(v, 2, i);
  if (SQ_FAILED(sq_call(v, n, SQTrue, raiseerror))) return SQ_ERROR;
  return 1;
}

SQInteger ClosureACall(HSQUIRRELVM v) { return CallWithArray(v, SQTrue); }
SQInteger ClosurePACall(HSQUIRRELVM v) { return CallWithArray(v, SQFalse); }

SQInteger ClosureBindEnv(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_bindenv(v, 1))) return SQ_ERROR;
  return 1;
}

SQInteger ClosureSetRoot(HSQUIRRELVM v) {
  sq_push(v, 2);
  if (SQ_FAILED(sq_setclosureroot(v, 1))) return SQ_ERROR;
  return 0;
}

SQInteger ClosureGetRoot(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_getclosureroot(v, 1))) return SQ_ERROR;
  return 1;
}

const NativeEntry kClosureMethods[] = {
    {"call", ClosureCall, -1, "c"},
    {"pcall", ClosurePCall, -1, "c"},
    {"acall", ClosureACall, 2, "ca"},
    {"pacall", ClosurePACall, 2, "ca"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
    {"setroot", ClosureSetRoot, 2, "ct"},
    {"getroot", ClosureGetRoot, 1, "c"},
    {"bindenv", ClosureBindEnv, 2, "ct|y|x"},
    {"getinfos", ClosureGetInfos, 1, "c"},
};

}  // namespace

void RegisterClosureDelegate(HSQUIRRELVM v) {
  RegisterDelegate(v, OT_CLOSURE, kClosureMethods);
  RegisterDelegate(v, OT_NATIVECLOSURE, kClosureMethods);
}

}  // namespace sqbase
