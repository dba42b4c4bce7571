// Memory running out at any point of a script run, and staying out: every run ends either
// normally or with the script error "out of memory" (the handler of that error allocates
// nothing), the VM stays usable, and closing it frees everything (the sanitizer build checks).
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "failing_allocator.h"
#include "sqstdaux.h"
#include "sqstdmath.h"
#include "sqstdstring.h"
#include "squirrel.h"

namespace {

std::string g_printed;  // what print and the error handlers wrote

void Print(HSQUIRRELVM, const SQChar* fmt, ...) {
  char buf[256];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  g_printed += buf;  // may throw: the print function is the embedder's code
}

// An embedder's error handler that allocates: a message with the whole call stack.
SQInteger AllocatingHandler(HSQUIRRELVM v) {
  std::string msg = "error";
  SQStackInfos si;
  for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); ++level) {
    msg += " at ";
    msg += si.funcname ? si.funcname : "?";
  }
  sq_pushstring(v, msg.c_str(), (SQInteger)msg.size());
  sq_pop(v, 1);
  return 0;
}

enum class Handler { kNone, kScript, kAuxLibrary, kAllocatingNative, kDebugHook };

const char* const kHandlerNames[] = {"no handler", "script handler", "aux library handler",
                                     "allocating native handler", "script debug hook"};
const int kHandlers = 5;

struct Outcome {
  bool ok;
  std::string error;
};

class OutOfMemory : public ::testing::Test {
 protected:
  HSQUIRRELVM v = nullptr;

  void Open(Handler handler) {
    v = sq_open(1024);
    sq_setprintfunc(v, Print, Print);
    sq_pushroottable(v);
    sqstd_register_mathlib(v);
    sqstd_register_stringlib(v);
    sq_pop(v, 1);
    switch (handler) {
      case Handler::kNone: break;
      case Handler::kScript:
        ASSERT_TRUE(RunUnlimited("seterrorhandler(function(e) { ::lasterror <- \"caught: \" + e; });").ok);
        break;
      case Handler::kAuxLibrary: sqstd_seterrorhandlers(v); break;
      case Handler::kAllocatingNative:
        sq_newclosure(v, AllocatingHandler, 0);
        sq_seterrorhandler(v);
        break;
      case Handler::kDebugHook:
        ASSERT_TRUE(RunUnlimited("::events <- \"\"; setdebughook(function(e, s, l, f) { ::events = e.tochar(); });").ok);
        break;
    }
  }

  void Close() {
    sq_close(v);
    v = nullptr;
    g_printed.clear();
  }

  // Compiles src with memory to spare, then calls it with allocations failing from
  // first_failure on.
  Outcome Run(const char* src, size_t first_failure, size_t* allocations = nullptr) {
    SQInteger top = sq_gettop(v);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, -1, "oom.nut", SQTrue))) << src;
    sq_pushroottable(v);
    FailAllocationsFrom(first_failure);
    SQRESULT r = sq_call(v, 1, SQFalse, SQTrue);
    size_t n = StopFailing();
    if (allocations) *allocations = n;
    Outcome out{SQ_SUCCEEDED(r), ""};
    if (!out.ok) {
      sq_getlasterror(v);
      const SQChar* s = nullptr;
      out.error = SQ_SUCCEEDED(sq_getstring(v, -1, &s)) ? s : "(not a string)";
    }
    sq_settop(v, top);
    return out;
  }

  Outcome RunUnlimited(const char* src) { return Run(src, SIZE_MAX); }

  // After a failed run the VM still compiles and runs scripts.
  void ExpectUsable() {
    Outcome after = RunUnlimited("::usable <- [1, 2, 3].map(@(x) x * 2).len() + \"\";");
    EXPECT_TRUE(after.ok) << after.error;
  }
};

// Allocation numbers to fail from: each of the first ones, then evenly spread up to the total.
std::vector<size_t> FailurePoints(size_t total) {
  std::vector<size_t> points;
  const size_t dense = 400, spread = 200;
  for (size_t n = 0; n < total && n < dense; ++n) points.push_back(n);
  if (total > dense) {
    for (size_t k = 0; k < spread; ++k) points.push_back(dense + (total - dense) * k / spread);
  }
  return points;
}

const char* const kScripts[] = {
    // strings, tables, arrays, closures and instances
    "local s = \"\"; for (local i = 0; i < 40; i++) s += i + \",\";"
    "class P { x = 0; constructor(a) { x = a; } function get() { return x; } }"
    "local l = []; for (local i = 0; i < 30; i++) l.push({p = P(i), f = @() i, k = \"k\" + i});"
    "::total <- l.map(@(e) e.p.get() + e.f()).reduce(@(a, b) a + b);",
    // errors raised and caught while memory runs out
    "local n = 0; for (local i = 0; i < 40; i++) { try { throw \"e\" + i; } catch (e) { n += e.len(); } }"
    "try { local t = {}; t.missing; } catch (e) { ::msg <- e; }",
    // a deep structure released while nothing can be allocated
    "local head = null; for (local i = 0; i < 2000; i++) head = {next = head, v = [i]};"
    "local s = \"ab\"; for (local i = 0; i < 12; i++) s += s;",
    // native functions calling back into scripts, generators and threads
    "local a = [5, 3, 9, 1, 7, 2]; a.sort(@(x, y) x <=> y); a = a.filter(@(i, x) x > 2);"
    "function gen() { for (local i = 0; i < 20; i++) yield i + \"\"; }"
    "local s = \"\"; foreach (x in gen()) s += x;"
    "local t = newthread(function(x) { return x + \"!\"; }); ::res <- t.call(s);",
    // the compiler, string formatting and regular expressions from scripts
    "local f = compilestring(\"return [1, 2].map(@(x) x + 1);\"); f();"
    "local s = format(\"%s-%d-%.2f\", \"a\", 1, 2.5); ::found <- regexp(\"[0-9]+\").search(s + s);",
    // an error nobody catches
    "local s = \"\"; for (local i = 0; i < 30; i++) s += i; throw s;",
};

TEST_F(OutOfMemory, EveryRunEndsWithTheErrorOrNormally) {
  for (int h = 0; h < kHandlers; ++h) {
    for (const char* src : kScripts) {
      SCOPED_TRACE(std::string(kHandlerNames[h]) + ": " + src);
      Open(static_cast<Handler>(h));
      size_t total = 0;
      Outcome full = Run(src, SIZE_MAX, &total);
      Close();
      std::string expected = full.ok ? "" : full.error;  // only the last script fails by itself
      for (size_t first : FailurePoints(total)) {
        Open(static_cast<Handler>(h));
        Outcome out = Run(src, first);
        if (!out.ok && out.error != "out of memory") {
          EXPECT_EQ(out.error, expected) << "failing from " << first;
        }
        ExpectUsable();
        Close();
      }
    }
  }
}

TEST_F(OutOfMemory, ReleasingADeepStructureNeedsNoMemory) {
  // a run that drops a chain of one link needs some memory (its frame); one that drops a chain
  // of 200000 links needs not one allocation more
  Open(Handler::kNone);
  ASSERT_TRUE(RunUnlimited("::chain <- [null];").ok);
  size_t needed = 0;
  ASSERT_TRUE(Run("::chain = null;", SIZE_MAX, &needed).ok);
  ASSERT_TRUE(RunUnlimited("::chain = null; for (local i = 0; i < 200000; i++) ::chain = [::chain];").ok);
  Outcome out = Run("::chain = null;", needed);
  EXPECT_TRUE(out.ok) << out.error;
  ExpectUsable();
  Close();
}

TEST_F(OutOfMemory, ATryBlockCatchesIt) {
  Open(Handler::kScript);
  // a request beyond the VM's limits is the same error, with memory to spare
  ASSERT_TRUE(RunUnlimited("::caught <- null; try { array(1 << 27); } catch (e) { ::caught = e; }").ok);
  Outcome check = RunUnlimited("if (::caught != \"out of memory\") throw ::caught;");
  EXPECT_TRUE(check.ok) << check.error;
  const char* src = "try { local s = \"\"; for (local i = 0; i < 100; i++) s += i; } catch (e) { ::caught = e; }";
  size_t total = 0;
  ASSERT_TRUE(Run(src, SIZE_MAX, &total).ok);
  int caughtInScript = 0;
  for (size_t first = 0; first < total; ++first) {
    ASSERT_TRUE(RunUnlimited("::caught = null;").ok);
    size_t asked = 0;
    Outcome limited = Run(src, first, &asked);
    if (asked <= first) break;  // memory caches of earlier runs: nothing failed any more
    if (!limited.ok) {  // before the try block: the script's own frame
      EXPECT_EQ(limited.error, "out of memory") << "failing from " << first;
      continue;
    }
    Outcome seen = RunUnlimited("if (::caught != \"out of memory\") throw ::caught;");
    EXPECT_TRUE(seen.ok) << "failing from " << first << ": " << seen.error;
    ++caughtInScript;
  }
  EXPECT_GT(caughtInScript, 50);
  Close();
}

}  // namespace
