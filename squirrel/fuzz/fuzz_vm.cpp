/*
 * Builds and bounds the VMs that the fuzz targets use, and moves closures between the VM stack and
 * plain memory. A target opens a VM, sets its budgets if it will run code, converts closures
 * through the Append and Take callbacks, and runs the result with allocations limited. The line
 * count is one global, so StartBudgets has to zero it again before each run.
 */
#include "fuzz_vm.h"
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "sqstdaux.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace {

void Discard(HSQUIRRELVM, const SQChar*, ...) {}

SQInteger Append(SQUserPointer up, SQUserPointer p, SQInteger n) {
  ((std::string*)up)->append((const char*)p, (size_t)n);
  return n;
}

struct Input {
  const uint8_t* data;
  size_t size;
  size_t pos;
};

// A short count marks the end of the data: with 3 bytes left, a request for 8 copies 3 and returns
// 3. pos never passes size, so the subtraction cannot wrap.
SQInteger Take(SQUserPointer up, SQUserPointer dst, SQInteger n) {
  Input* in = (Input*)up;
  size_t k = std::min((size_t)n, in->size - in->pos);
  if (k) memcpy(dst, in->data + in->pos, k);
  in->pos += k;
  return (SQInteger)k;
}

const SQInteger kStepBudget = 20000;
const SQInteger kLineBudget = 20000;
SQInteger g_lines = 0;

void CountLines(HSQUIRRELVM v, SQInteger type, const SQChar*, SQInteger, const SQChar*) {
  if (type == 'l' && ++g_lines > kLineBudget) sq_throwerror(v, "line budget exhausted");
}

}  // namespace

void StartBudgets(HSQUIRRELVM v) {
  sq_setstepbudget(v, kStepBudget);
  g_lines = 0;
  sq_enabledebuginfo(v, SQTrue);
  sq_setnativedebughook(v, CountLines);
}

HSQUIRRELVM OpenFuzzVM() {
  HSQUIRRELVM v = sq_open(1024);
  sq_setprintfunc(v, Discard, Discard);
  sq_pushroottable(v);
  sqstd_register_mathlib(v);
  sqstd_register_stringlib(v);
  sq_pop(v, 1);
  return v;
}

void RunLimited(HSQUIRRELVM v) {
  sq_pushroottable(v);
  LimitMemory(true);
  sq_call(v, 1, SQFalse, SQFalse);
  LimitMemory(false);
}

bool WriteClosureBytes(HSQUIRRELVM v, std::string& out) {
  out.clear();
  return SQ_SUCCEEDED(sq_writeclosure(v, Append, &out));
}

bool ReadClosureBytes(HSQUIRRELVM v, const uint8_t* data, size_t size, size_t& consumed) {
  Input in{data, size, 0};
  bool ok = SQ_SUCCEEDED(sq_readclosure(v, Take, &in));
  consumed = in.pos;
  return ok;
}

void FuzzFail(const char* what) {
  fprintf(stderr, "fuzz invariant broken: %s\n", what);
  abort();
}
