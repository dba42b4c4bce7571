// Default delegates of threads, generators and weak references.
#include "baselib_common.h"
#include "baselib_introspection.h"
#include "baselib_stackinfos.h"

namespace sqbase {
namespace {

HSQUIRRELVM SelfThread(HSQUIRRELVM v) {
  HSQUIRRELVM t = nullptr;
  sq_getthread(v, 1, &t);
  return t;
}

// Moves the thread's last error to `v` and raises it there.
SQInteger RethrowFrom(HSQUIRRELVM v, HSQUIRRELVM t) {
  sq_getlasterror(t);
  sq_move(v, t, -1);
  sq_poptop(t);
  return sq_throwobject(v);
}

// After the thread returned or suspended: its result (on top of its stack) goes to `v`; a
// finished thread keeps only its body, ready to be called again.
SQInteger TakeResult(HSQUIRRELVM v, HSQUIRRELVM t) {
  sq_move(v, t, -1);
  sq_poptop(t);
  if (sq_getvmstate(t) == SQ_VMSTATE_IDLE) sq_settop(t, 1);
  return 1;
}

SQInteger ThreadCall(HSQUIRRELVM v) {
  HSQUIRRELVM t = SelfThread(v);
  SQInteger state = sq_getvmstate(t);
  if (state != SQ_VMSTATE_IDLE) {
    return sq_throwerror(v, state == SQ_VMSTATE_RUNNING ? "cannot call a running thread"
                                                          : "cannot call a suspended thread");
  }
  SQInteger top = sq_gettop(v);
  sq_settop(t, 1);
  sq_push(t, 1);  // the body
  sq_pushroottable(t);
  for (SQInteger i = 2; i <= top; ++i) sq_move(t, v, i);
  if (SQ_FAILED(sq_call(t, top, SQTrue, SQTrue))) {
    SQInteger r = RethrowFrom(v, t);
    sq_settop(t, 1);
    return r;
  }
  return TakeResult(v, t);
}

SQInteger CheckSuspended(HSQUIRRELVM v, HSQUIRRELVM t) {
  SQInteger state = sq_getvmstate(t);
  if (state == SQ_VMSTATE_SUSPENDED) return SQ_OK;
  return sq_throwerror(v, state == SQ_VMSTATE_RUNNING ? "cannot wakeup a running thread"
                                                        : "cannot wakeup a idle thread");
}

SQInteger ThreadWakeup(HSQUIRRELVM v) {
  HSQUIRRELVM t = SelfThread(v);
  if (SQ_FAILED(CheckSuspended(v, t))) return SQ_ERROR;
  bool hasValue = sq_gettop(v) > 1;
  if (hasValue) sq_move(t, v, 2);
  if (SQ_FAILED(sq_wakeupvm(t, hasValue ? SQTrue : SQFalse, SQTrue, SQTrue, SQFalse))) {
    SQInteger r = RethrowFrom(v, t);
    sq_settop(t, 1);
    return r;
  }
  return TakeResult(v, t);
}

// wakeupthrow(value, [propagate = true]): the value is thrown at the suspension point.
SQInteger ThreadWakeupThrow(HSQUIRRELVM v) {
  HSQUIRRELVM t = SelfThread(v);
  if (SQ_FAILED(CheckSuspended(v, t))) return SQ_ERROR;
  SQBool propagate = SQTrue;
  if (sq_gettop(v) > 2) sq_tobool(v, 3, &propagate);
  // The value is both the thread's pending error and the value handed to the wakeup, so
  // the core may take the exception from either.
  sq_move(t, v, 2);
  sq_push(t, -1);
  sq_throwobject(t);
  if (SQ_FAILED(sq_wakeupvm(t, SQTrue, SQTrue, SQTrue, SQTrue))) {
    if (propagate) {
      SQInteger r = RethrowFrom(v, t);
      sq_settop(t, 1);
      return r;
    }
    sq_reseterror(t);
    sq_settop(t, 1);
    return 0;
  }
  return TakeResult(v, t);
}

// The state names are the closure's free variables, at stack indices 2 + SQ_VMSTATE_*.
SQInteger ThreadGetStatus(HSQUIRRELVM v) {
  SQInteger state = sq_getvmstate(SelfThread(v));
  sq_push(v, 2 + (state >= SQ_VMSTATE_IDLE && state <= SQ_VMSTATE_SUSPENDED ? state : 0));
  return 1;
}

const SQChar* const kThreadStates[] = {"idle", "running", "suspended"};  // by SQ_VMSTATE_*
const NativeEntry kThreadStatus = {"getstatus", ThreadGetStatus, 1, "v"};

SQInteger ThreadGetStackInfos(HSQUIRRELVM v) {
  PushStackInfos(v, SelfThread(v), IntArg(v, 2));
  return 1;
}

SQInteger WeakrefRef(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_getweakrefval(v, 1))) sq_pushnull(v);
  return 1;
}

const NativeEntry kThreadMethods[] = {
    {"call", ThreadCall, -1, "v"},
    {"wakeup", ThreadWakeup, -1, "v"},
    {"wakeupthrow", ThreadWakeupThrow, -2, "v.b"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
    {"getstackinfos", ThreadGetStackInfos, 2, "vn"},
};

const NativeEntry kWeakrefMethods[] = {
    {"ref", WeakrefRef, 1, "r"},
    {"weakref", WeakrefMethod, 1, "."},
    {"tostring", TostringMethod, 1, "."},
};

}  // namespace

void RegisterCoroutineDelegates(HSQUIRRELVM v) {
  RegisterDelegate(v, OT_THREAD, kThreadMethods);
  RegisterWithStrings(v, OT_THREAD, kThreadStatus, kThreadStates, 3);
  RegisterDelegate(v, OT_WEAKREF, kWeakrefMethods);
  RegisterGeneratorDelegate(v);
}

}  // namespace sqbase
