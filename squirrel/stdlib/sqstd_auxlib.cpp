// Default error handlers: compile errors and unhandled run-time errors are written through the
// VM's error print function, run-time errors with the call stack and the locals of each frame.
#include "sqstdaux.h"

namespace {

// Type names for values that are shown only by their type.
const struct {
  SQObjectType type;
  const char* name;
} kTypeNames[] = {
    {OT_TABLE, "table"},       {OT_ARRAY, "array"},         {OT_USERDATA, "userdata"},
    {OT_CLOSURE, "function"},  {OT_NATIVECLOSURE, "native function"}, {OT_GENERATOR, "generator"},
    {OT_USERPOINTER, "userpointer"}, {OT_THREAD, "thread"}, {OT_FUNCPROTO, "function prototype"},
    {OT_CLASS, "class"},       {OT_INSTANCE, "instance"},   {OT_WEAKREF, "weak reference"},
    {OT_OUTER, "outer"},
};

const char* TypeName(SQObjectType type) {
  for (const auto& t : kTypeNames)
    if (t.type == type) return t.name;
  return "unknown";
}

// Writes "name = value" for the value on top of the stack.
void PrintLocal(HSQUIRRELVM v, SQPRINTFUNCTION pf, const SQChar* name) {
  SQObjectType type = sq_gettype(v, -1);
  switch (type) {
    case OT_NULL:
      pf(v, "    %s = null\n", name);
      break;
    case OT_INTEGER: {
      SQInteger i;
      sq_getinteger(v, -1, &i);
      pf(v, "    %s = %d\n", name, static_cast<int>(i));
      break;
    }
    case OT_FLOAT: {
      SQFloat f;
      sq_getfloat(v, -1, &f);
      pf(v, "    %s = %.14g\n", name, static_cast<double>(f));
      break;
    }
    case OT_BOOL: {
      SQBool b;
      sq_getbool(v, -1, &b);
      pf(v, "    %s = %s\n", name, b ? "true" : "false");
      break;
    }
    case OT_STRING: {
      const SQChar* s;
      sq_getstring(v, -1, &s);
      pf(v, "    %s = \"%s\"\n", name, s);
      break;
    }
    default:
      pf(v, "    %s = (%s)\n", name, TypeName(type));
      break;
  }
}

SQInteger RuntimeErrorHandler(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_geterrorfunc(v);
  if (!pf) return 0;
  SQInteger top = sq_gettop(v);
  const SQChar* message = "(no message)";
  if (top >= 2 && SQ_SUCCEEDED(sq_tostring(v, 2))) sq_getstring(v, -1, &message);
  pf(v, "\nUnhandled error: %s\n", message);
  sqstd_printcallstack(v);
  sq_settop(v, top);
  return 0;
}

void CompileErrorHandler(HSQUIRRELVM v, const SQChar* desc, const SQChar* source, SQInteger line,
                         SQInteger column) {
  SQPRINTFUNCTION pf = sq_geterrorfunc(v);
  if (pf) pf(v, "%s line %d column %d: %s\n", source, static_cast<int>(line), static_cast<int>(column), desc);
}

}  // namespace

// Level 0 is the native function that asks for the dump (usually the error handler): it is left out.
void sqstd_printcallstack(HSQUIRRELVM v) {
  SQPRINTFUNCTION pf = sq_geterrorfunc(v);
  if (!pf) return;
  pf(v, "\nCall stack:\n");
  SQStackInfos si;
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
    const SQChar* fn = si.funcname ? si.funcname : "unknown";
    const SQChar* src = si.source ? si.source : "unknown";
    if (si.line < 0)
      pf(v, "  %s() [native]\n", fn);
    else
      pf(v, "  %s() at %s line %d\n", fn, src, static_cast<int>(si.line));
    for (SQUnsignedInteger idx = 0;; ++idx) {
      const SQChar* name = sq_getlocal(v, static_cast<SQUnsignedInteger>(level), idx);
      if (!name) break;
      PrintLocal(v, pf, name);
      sq_pop(v, 1);
    }
  }
}

void sqstd_seterrorhandlers(HSQUIRRELVM v) {
  sq_setcompilererrorhandler(v, CompileErrorHandler);
  sq_newclosure(v, RuntimeErrorHandler, 0);
  sq_seterrorhandler(v);
}
