/*
 * Collects what scripts print and what error handlers report in the two strings of the owning
 * ScriptVM. The print callbacks find that object through the shared foreign pointer, so it must
 * stay at one address while its VM is open.
 */
#include "script_vm.h"
#include <cstdarg>
#include <cstdio>
#include <vector>
#include "sqstdaux.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace {

// Formats twice, since vsnprintf uses up its argument list: the copy only measures, then ap fills
// the buffer. The extra byte holds the terminator, which is not appended.
void Collect(std::string& to, const SQChar* fmt, va_list ap) {
  va_list copy;
  va_copy(copy, ap);
  int n = vsnprintf(nullptr, 0, fmt, copy);
  va_end(copy);
  if (n <= 0) return;
  std::vector<char> buf((size_t)n + 1);
  vsnprintf(buf.data(), buf.size(), fmt, ap);
  to.append(buf.data(), (size_t)n);
}

void PrintOut(HSQUIRRELVM v, const SQChar* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  Collect(((ScriptVM*)sq_getsharedforeignptr(v))->out, fmt, ap);
  va_end(ap);
}

void PrintErr(HSQUIRRELVM v, const SQChar* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  Collect(((ScriptVM*)sq_getsharedforeignptr(v))->err, fmt, ap);
  va_end(ap);
}

}  // namespace

ScriptVM::ScriptVM() : _v(sq_open(1024)) {
  sq_setsharedforeignptr(_v, this);
  sq_setprintfunc(_v, PrintOut, PrintErr);
  sq_pushroottable(_v);
  sqstd_register_mathlib(_v);
  sqstd_register_stringlib(_v);
  sq_pop(_v, 1);
  sqstd_seterrorhandlers(_v);
}

ScriptVM::~ScriptVM() { sq_close(_v); }

bool ScriptVM::Compile(const std::string& source, const char* name) {
  return SQ_SUCCEEDED(sq_compilebuffer(_v, source.data(), (SQInteger)source.size(), name, SQTrue));
}

bool ScriptVM::CallTop() {
  sq_pushroottable(_v);
  bool ok = SQ_SUCCEEDED(sq_call(_v, 1, SQFalse, SQTrue));
  // sq_call removes its argument but leaves the closure, on failure too.
  sq_pop(_v, 1);
  return ok;
}

std::string ScriptVM::LastError() {
  sq_getlasterror(_v);
  const SQChar* s = nullptr;
  std::string msg;
  if (SQ_SUCCEEDED(sq_getstring(_v, -1, &s))) msg = s;
  sq_pop(_v, 1);
  return msg;
}
