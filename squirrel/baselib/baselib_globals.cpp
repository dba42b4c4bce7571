// Global functions of the base library (print, array, compilestring, getstackinfos, ...).
#include "baselib_common.h"
#include "sqlibhelpers.h"
#include "baselib_stackinfos.h"

namespace sqbase {
namespace {

// The raw type name as `type()` reports it (no _typeof).
const SQChar* RawTypeName(SQObjectType t) {
  // Script closures, native closures and function prototypes share one name, so type() cannot tell
  // them apart.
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

// sq_tostring pushes the converted text, running a _tostring metamethod if there is one, whose
// error is passed on. That happens even when no output function is set and the text is dropped.
SQInteger PrintWith(HSQUIRRELVM v, SQPRINTFUNCTION out) {
  if (SQ_FAILED(sq_tostring(v, 2))) return SQ_ERROR;
  const SQChar* s = nullptr;
  sq_getstring(v, -1, &s);
  // The text goes in as an argument of "%s", so percent signs in script strings are printed and
  // not read as format directives.
  if (out && s) out(v, "%s", s);
  return 0;
}

SQInteger Print(HSQUIRRELVM v) { return PrintWith(v, sq_getprintfunc(v)); }
SQInteger Error(HSQUIRRELVM v) { return PrintWith(v, sq_geterrorfunc(v)); }

SQInteger NewArray(HSQUIRRELVM v) {
  SQInteger size = IntArg(v, 2);
  if (size < 0) return sq_throwerror(v, "negative array size");
  sq_newarray(v, size);
  if (sq_gettop(v) > 3) {  // fill value given (stack: this, size, fill, array)
    HSQOBJECT fill;
    sq_getstackobj(v, 3, &fill);
    sq_arrayfill(v, -1, 0, size, fill);
  }
  return 1;
}

SQInteger SetErrorHandler(HSQUIRRELVM v) {
  sq_push(v, 2);
  sq_seterrorhandler(v);
  return 0;
}

SQInteger SetDebugHook(HSQUIRRELVM v) {
  sq_push(v, 2);
  sq_setdebughook(v);
  return 0;
}

SQInteger EnableDebugInfo(HSQUIRRELVM v) {
  // Only null switches debug info off; false and 0 count as values and switch it on.
  sq_enabledebuginfo(v, sq_gettype(v, 2) != OT_NULL ? SQTrue : SQFalse);
  return 0;
}

SQInteger GetRootTable(HSQUIRRELVM v) {
  sq_pushroottable(v);
  return 1;
}

SQInteger SetRootTable(HSQUIRRELVM v) {
  // Has to be pushed before the new table: sq_setroottable pops the new one, which leaves the old
  // root on top to be returned.
  sq_pushroottable(v);  // the previous root is the result
  sq_push(v, 2);
  if (SQ_FAILED(sq_setroottable(v))) return SQ_ERROR;
  return 1;
}

SQInteger GetConstTable(HSQUIRRELVM v) {
  sq_pushconsttable(v);
  return 1;
}

SQInteger SetConstTable(HSQUIRRELVM v) {
  // Same order as in SetRootTable, so that the previous const table remains as the result.
  sq_pushconsttable(v);
  sq_push(v, 2);
  if (SQ_FAILED(sq_setconsttable(v))) return SQ_ERROR;
  return 1;
}

SQInteger Assert(HSQUIRRELVM v) {
  SQBool ok = SQFalse;
  sq_tobool(v, 2, &ok);
  if (!ok) return sq_throwerror(v, "assertion failed");
  return 0;
}

SQInteger CompileString(HSQUIRRELVM v) {
  const SQChar* src = nullptr;
  SQInteger size = 0;
  sq_getstringandsize(v, 2, &src, &size);
  const SQChar* name = "unnamedbuffer";
  if (sq_gettop(v) > 2) sq_getstring(v, 3, &name);
  // With SQFalse the compiler error handler is not called for a syntax error; the failure reaches
  // the calling script as an ordinary error.
  if (SQ_FAILED(sq_compilebuffer(v, src, size, name, SQFalse))) return SQ_ERROR;
  return 1;
}

SQInteger CollectGarbage(HSQUIRRELVM v) {
  sq_pushinteger(v, sq_collectgarbage(v));
  return 1;
}

SQInteger ResurrectUnreachable(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_resurrectunreachable(v))) return SQ_ERROR;
  return 1;
}

SQInteger Type(HSQUIRRELVM v) {
  sq_pushstring(v, RawTypeName(sq_gettype(v, 2)), -1);
  return 1;
}

SQInteger GetStackInfos(HSQUIRRELVM v) {
  PushStackInfos(v, v, IntArg(v, 2));
  return 1;
}

// The new thread has its own stack, initially of 1024 slots, and is pushed onto the caller's
// stack, where it becomes the return value. The body function is only placed there; nothing runs
// until the script starts the thread.
SQInteger NewThread(HSQUIRRELVM v) {
  HSQUIRRELVM thread = sq_newthread(v, 1024);
  if (!thread) return sq_throwerror(v, "cannot create the thread");
  sq_move(thread, v, 2);  // the body waits at the bottom of the thread's stack
  return 1;
}

// The value of sq_suspendvm must be returned directly, since the VM recognises a suspension by
// this special return value.
SQInteger Suspend(HSQUIRRELVM v) { return sq_suspendvm(v); }

SQInteger Callee(HSQUIRRELVM v) {
  if (SQ_FAILED(sq_getcallee(v))) return SQ_ERROR;
  return 1;
}

// Counts include `this`, and a negative count is a minimum: -2 for array lets the fill value be
// left out. In the masks "o|c" accepts null or a function, so passing null removes a handler or
// hook. suspend takes any number of arguments of any type.
const NativeEntry kGlobals[] = {
    {"seterrorhandler", SetErrorHandler, 2, ".o|c"},
    {"setdebughook", SetDebugHook, 2, ".o|c"},
    {"enabledebuginfo", EnableDebugInfo, 2, ".."},
    {"getroottable", GetRootTable, 1, "."},
    {"setroottable", SetRootTable, 2, ".t"},
    {"getconsttable", GetConstTable, 1, "."},
    {"setconsttable", SetConstTable, 2, ".t"},
    {"assert", Assert, 2, ".."},
    {"print", Print, 2, ".."},
    {"error", Error, 2, ".."},
    {"compilestring", CompileString, -2, ".ss"},
    {"collectgarbage", CollectGarbage, 1, "."},
    {"resurrectunreachable", ResurrectUnreachable, 1, "."},
    {"type", Type, 2, ".."},
    {"getstackinfos", GetStackInfos, 2, ".n"},
    {"newthread", NewThread, 2, ".c"},
    {"suspend", Suspend, -1, nullptr},
    {"array", NewArray, -2, ".n"},
    {"callee", Callee, 1, "."},
};

// `table` must be an absolute index, because the name and value pushed here would shift a relative
// one.
void SetConstant(HSQUIRRELVM v, SQInteger table, const SQChar* name, SQInteger value) {
  sq_pushstring(v, name, -1);
  sq_pushinteger(v, value);
  sq_newslot(v, table, SQFalse);
}

}  // namespace

void RegisterGlobals(HSQUIRRELVM v) {
  // Remembers the root table's absolute position, which stays valid through all the pushes that
  // follow. The table must be on top on entry and is left there for the caller to remove.
  SQInteger root = sq_gettop(v);
  RegisterEntries(v, root, kGlobals);
  sq_pushstring(v, "_version_", -1);
  sq_pushstring(v, SQUIRREL_VERSION, -1);
  sq_newslot(v, root, SQFalse);
  SetConstant(v, root, "_versionnumber_", SQUIRREL_VERSION_NUMBER);
  // The three sizes are in bytes and come from the types this library was built with, so scripts
  // can adapt to the build, for example to the integer width.
  SetConstant(v, root, "_charsize_", sizeof(SQChar));
  SetConstant(v, root, "_intsize_", sizeof(SQInteger));
  SetConstant(v, root, "_floatsize_", sizeof(SQFloat));
}

}  // namespace sqbase
