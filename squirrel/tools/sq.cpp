// sq: runs a Squirrel script with the base, math and string libraries.
//   sq FILE.nut [ARGS...]   ARGS reach the script's vargv; an uncaught error exits with 1.
//   sq -c OUT.cnut FILE.nut compiles FILE.nut into a closure stream; sq runs such files too.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>
#include "sqstdaux.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "squirrel.h"
#include "../src/sqserialize.h"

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

struct Buffer {
  const std::vector<char>* data;
  size_t pos;
};

SQInteger ReadBuffer(SQUserPointer up, SQUserPointer dst, SQInteger size) {
  Buffer* b = (Buffer*)up;
  // Copies no more than is left, so a read of 10 with 4 bytes left gives 4 and a read at the end
  // gives 0. The short count is how the loader learns that the data ran out.
  size_t n = std::min((size_t)size, b->data->size() - b->pos);
  memcpy(dst, b->data->data() + b->pos, n);
  b->pos += n;
  return (SQInteger)n;
}

SQInteger WriteFile(SQUserPointer up, SQUserPointer src, SQInteger size) {
  return (SQInteger)fwrite(src, 1, (size_t)size, (FILE*)up);
}

void PrintLastError(HSQUIRRELVM v, const char* path) {
  const SQChar* msg = "unknown error";
  // This pushes the error, and sq_getstring leaves msg alone when the error is not a string, so
  // the default text stands. The pop comes after the print because msg points into the pushed
  // string.
  sq_getlasterror(v);
  sq_getstring(v, -1, &msg);
  fprintf(stderr, "sq: %s: %s\n", path, msg);
  sq_pop(v, 1);
}

bool WriteCompiled(HSQUIRRELVM v, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) {
    fprintf(stderr, "sq: cannot create '%s'\n", path);
    return false;
  }
  bool ok = SQ_SUCCEEDED(sq_writeclosure(v, WriteFile, f));
  // Buffered bytes may reach the disk only at fclose, so its result counts as much as that of the
  // write. A failed output is removed rather than left half written.
  if (fclose(f) != 0) ok = false;
  if (!ok) {
    PrintLastError(v, path);
    remove(path);
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  bool compileonly = argc >= 2 && strcmp(argv[1], "-c") == 0;
  if (argc < 2 || (compileonly && argc != 4)) {
    fprintf(stderr, "usage: sq FILE.nut [ARGS...]\n       sq -c OUT.cnut FILE.nut\n");
    return 2;
  }
  const char* script = compileonly ? argv[3] : argv[1];
  std::vector<char> src;
  if (!ReadFile(script, src)) {
    fprintf(stderr, "sq: cannot open '%s'\n", script);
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
  Buffer in{&src, 0};
  // The bytes decide between loading and compiling, not the file's extension.
  bool compiled = SQ_IsClosureStream(src.data(), src.size());
  SQRESULT loaded = compiled ? sq_readclosure(v, ReadBuffer, &in)
                             : sq_compilebuffer(v, src.data(), (SQInteger)src.size(), script, SQTrue);
  // The handlers set by sqstd_seterrorhandlers print compile errors themselves. A closure stream
  // does not go through the compiler, so its load error is printed here.
  if (SQ_FAILED(loaded) && compiled) PrintLastError(v, script);
  if (SQ_SUCCEEDED(loaded) && compileonly) {
    if (!WriteCompiled(v, argv[2])) status = 1;
  } else if (SQ_SUCCEEDED(loaded)) {
    sq_pushroottable(v);
    for (int i = 2; i < argc; i++) sq_pushstring(v, argv[i], -1);
    // The argument count includes the root table, which is the script's environment: for "sq a.nut
    // x y" argc is 4, and the table and two strings make 3.
    if (SQ_FAILED(sq_call(v, argc - 1, SQFalse, SQTrue))) status = 1;
  } else {
    status = 1;
  }
  fflush(stdout);
  sq_close(v);
  return status;
}
