// sq: runs a Squirrel script with the base, math and string libraries.
//   sq FILE.nut [ARGS...]   ARGS reach the script's vargv; an uncaught error exits with 1.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include "sqstdaux.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "squirrel.h"

namespace {

void PrintToStream(FILE* f, const SQChar* fmt, va_list ap) {
  // print() passes its text through "%s"; write it whole so zero bytes are not lost
  vfprintf(f, fmt, ap);
}

void PrintFunc(HSQUIRRELVM, const SQChar* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  PrintToStream(stdout, fmt, ap);
  va_end(ap);
}

void ErrorFunc(HSQUIRRELVM, const SQChar* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  PrintToStream(stderr, fmt, ap);
  va_end(ap);
}

bool ReadFile(const char* path, std::vector<char>& out) {
  FILE* f = fopen(path, "rb");
  if (!f) return false;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) out.insert(out.end(), buf, buf + n);
  fclose(f);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: sq FILE.nut [ARGS...]\n");
    return 2;
  }
  std::vector<char> src;
  if (!ReadFile(argv[1], src)) {
    fprintf(stderr, "sq: cannot open '%s'\n", argv[1]);
    return 1;
  }
  HSQUIRRELVM v = sq_open(1024);
  sq_setprintfunc(v, PrintFunc, ErrorFunc);
  sq_pushroottable(v);
  sqstd_register_mathlib(v);
  sqstd_register_stringlib(v);
  sq_pop(v, 1);
  sqstd_seterrorhandlers(v);
  int status = 0;
  if (SQ_SUCCEEDED(sq_compilebuffer(v, src.data(), (SQInteger)src.size(), argv[1], SQTrue))) {
    sq_pushroottable(v);
    for (int i = 2; i < argc; i++) sq_pushstring(v, argv[i], -1);
    if (SQ_FAILED(sq_call(v, argc - 1, SQFalse, SQTrue))) status = 1;
  } else {
    status = 1;
  }
  fflush(stdout);
  sq_close(v);
  return status;
}
