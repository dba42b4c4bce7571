// Heap bytes per element of each kind of script value, as the language lays them out: many
// of one kind are built by a script and the heap in use (glibc's count of allocated chunks,
// malloc's own overhead included) is compared before and after. Prints one line per kind.
//     memory_costs
#include <malloc.h>

#include <cstdio>
#include <string>

#include "sqstdstring.h"
#include "squirrel.h"

namespace {

// chunks from the heap and blocks mapped on their own (large arrays)
size_t HeapInUse() {
  struct mallinfo2 mi = mallinfo2();
  return mi.uordblks + mi.hblkhd;
}

size_t g_deepest = 0;  // heap in use at the bottom of the recursion case

SQInteger Probe(HSQUIRRELVM) {
  g_deepest = HeapInUse();
  return 0;
}

bool Run(HSQUIRRELVM v, const std::string& src) {
  if (SQ_FAILED(sq_compilebuffer(v, src.c_str(), (SQInteger)src.size(), "costs", SQTrue))) return false;
  sq_pushroottable(v);
  bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
  sq_pop(v, 1);
  return ok;
}

struct Case {
  const char* what;
  const char* setup;  // run before the first count
  const char* build;  // N values of the kind; the heap grows by N times the cost
  double subtract;    // bytes per element that are not the kind's own (the holding array's slot)
  bool deepest;       // counted at the bottom of a recursion instead of after the build
};

const int kCount = 200000;

const Case kCases[] = {
    {"table slot (integer keys, amortised)", "::t <- {};", "for (local i = 0; i < N; i++) ::t[i] <- i;", 0, false},
    {"array element (push, amortised)", "::a <- [];", "for (local i = 0; i < N; i++) ::a.push(i);", 0, false},
    {"array element (array(n))", "", "::a <- array(N, 0);", 0, false},
    {"string of 8 bytes, header (beyond its bytes + 1)", "::a <- array(N);",
     "for (local i = 0; i < N; i++) ::a[i] = format(\"s%07d\", i);", 8 + 1, false},
    {"string of 60 bytes, header (beyond its bytes + 1)", "::a <- array(N); ::pad <- \"abcdefghijklmnopqrstuvwxyz0123456789abcdefghij\";",
     "for (local i = 0; i < N; i++) ::a[i] = ::pad + format(\"%07d\", i) + \"xxxxxxx\";", 60 + 1, false},
    {"empty table", "::a <- array(N);", "for (local i = 0; i < N; i++) ::a[i] = {};", 0, false},
    {"table of 4 fields", "::a <- array(N);", "for (local i = 0; i < N; i++) ::a[i] = {x = i, y = i, z = i, w = i};", 0, false},
    {"array of 2 (the literal [a, b])", "::a <- array(N);", "for (local i = 0; i < N; i++) ::a[i] = [i, i];", 0, false},
    {"instance of a class with 2 fields", "::a <- array(N); class P { x = 0; y = 0; }",
     "for (local i = 0; i < N; i++) ::a[i] = P();", 0, false},
    {"closure with 1 captured local", "::a <- array(N); function mk(k) { return @() k; }",
     "for (local i = 0; i < N; i++) ::a[i] = mk(i);", 0, false},
    {"call frame of a 1-argument function (amortised)", "function down(n) { if (n == 0) { Probe(); return 0; } return 1 + down(n - 1); }",
     "down(N / 4);", 0, true},
};

}  // namespace

int main() {
  std::printf("%-52s %10s\n", "kind", "bytes");
  for (const Case& c : kCases) {
    HSQUIRRELVM v = sq_open(1024);
    sq_pushroottable(v);
    sqstd_register_stringlib(v);
    sq_pushstring(v, "Probe", -1);
    sq_newclosure(v, Probe, 0);
    sq_newslot(v, -3, SQFalse);
    sq_pushstring(v, "N", -1);
    sq_pushinteger(v, kCount);
    sq_newslot(v, -3, SQFalse);
    sq_pop(v, 1);
    // the setup's own growth (the holding array) is not counted
    std::string setup = std::string("local N = ::N; ") + c.setup;
    if (!Run(v, setup)) return 1;
    size_t before = HeapInUse();
    if (!Run(v, std::string("local N = ::N; ") + c.build)) return 1;
    size_t after = c.deepest ? g_deepest : HeapInUse();
    double per = ((double)after - (double)before) / (c.deepest ? kCount / 4 : kCount) - c.subtract;
    std::printf("%-52s %10.1f\n", c.what, per);
    sq_close(v);
  }
  return 0;
}
