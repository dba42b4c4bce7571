// Debug hooks (call, return and line events; a native hook as an instruction budget) and
// the automatic cycle collector.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "squirrel.h"

namespace {

struct Event {
  char type;
  std::string source;
  SQInteger line;
  std::string func;
};

// Hooks are plain function pointers without a context argument, so what they record lives in
// globals. SetUp clears this list, or events of an earlier test would show up in the next trace.
std::vector<Event> g_events;
SQInteger g_budget = 0;

// Source and function name may be null and are then stored as empty strings. Both are copied into
// the event, so the list does not depend on the VM's strings.
void RecordHook(HSQUIRRELVM, SQInteger type, const SQChar* src, SQInteger line, const SQChar* fn) {
  g_events.push_back({(char)type, src ? src : "", line, fn ? fn : ""});
}

// Counts line events and aborts the script once the budget is spent.
void BudgetHook(HSQUIRRELVM v, SQInteger type, const SQChar*, SQInteger, const SQChar*) {
  // The type test comes first, so call and return events cost nothing. With a budget of 2, two
  // line events pass and the third throws. The counter stays negative afterwards, so each later
  // line event throws again until a test resets it.
  if (type == 'l' && --g_budget < 0) sq_throwerror(v, "instruction budget exhausted");
}

class DebugHook : public ::testing::Test {
 protected:
  HSQUIRRELVM v = nullptr;
  void SetUp() override {
    g_events.clear();
    v = sq_open(1024);
  }
  void TearDown() override { sq_close(v); }
  // Compiles and calls one chunk with the root table as its 'this'. False stands for a compile
  // error as well as a runtime error; LastError tells them apart.
  bool Run(const char* src) {
    SQInteger top = sq_gettop(v);
    bool ok = SQ_SUCCEEDED(sq_compilebuffer(v, src, -1, "hooked.nut", SQFalse));
    if (ok) {
      sq_pushroottable(v);
      ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse));
    }
    // Restoring the old top drops the closure that sq_call leaves behind, so runs can follow each
    // other on one VM in success and failure alike.
    sq_settop(v, top);
    return ok;
  }
  std::string LastError() {
    sq_getlasterror(v);
    const SQChar* s = "";
    // The text is copied into r before the pop, because s points into a string owned by the VM
    // that may go away with its stack slot.
    std::string r = SQ_SUCCEEDED(sq_getstring(v, -1, &s)) ? s : "<not a string>";
    sq_poptop(v);
    return r;
  }
  std::vector<std::string> Trace() const {
    std::vector<std::string> t;
    for (const Event& e : g_events) t.push_back(std::string(1, e.type) + " " + e.func + ":" + std::to_string(e.line));
    return t;
  }
};

const char* kAddScript =
    "function add(a, b) {\n"     // 1
    "  return a + b;\n"          // 2
    "}\n"                        // 3
    "local s = add(1, 2);\n";    // 4

TEST_F(DebugHook, NativeHookSeesCallsReturnsAndLines) {
  // This has to come before Run compiles the script: line events exist only in code compiled with
  // debug info on.
  sq_enabledebuginfo(v, SQTrue);
  sq_setnativedebughook(v, RecordHook);
  ASSERT_TRUE(Run(kAddScript));
  // the function value is made and stored when its body ends, at line 3
  std::vector<std::string> want = {"c main:1", "l main:1", "l main:3", "l main:4", "c add:2",
                                   "l add:2",  "r add:2",  "r main:4"};
  EXPECT_EQ(Trace(), want);
  for (const Event& e : g_events) EXPECT_EQ(e.source, "hooked.nut");
}

TEST_F(DebugHook, WithoutDebugInfoOnlyCallsAndReturns) {
  // Debug info stays off here, so the same script yields the trace of the previous test without
  // its 'l' entries.
  sq_setnativedebughook(v, RecordHook);
  ASSERT_TRUE(Run(kAddScript));
  std::vector<std::string> want = {"c main:1", "c add:2", "r add:2", "r main:4"};
  EXPECT_EQ(Trace(), want);
}

TEST_F(DebugHook, RemovedHookSeesNothing) {
  sq_enabledebuginfo(v, SQTrue);
  sq_setnativedebughook(v, RecordHook);
  // Setting a null hook uninstalls the recorder before anything runs.
  sq_setnativedebughook(v, nullptr);
  ASSERT_TRUE(Run(kAddScript));
  EXPECT_TRUE(g_events.empty());
}

TEST_F(DebugHook, ScriptHookGetsEventNameSourceAndLine) {
  sq_enabledebuginfo(v, SQTrue);
  // The log and the hook are defined in a chunk of their own, before the hook is active, so their
  // definition leaves no entries. The event type arrives as an integer, and tochar turns it into
  // the letter.
  ASSERT_TRUE(Run("::log <- [];\n"
                  "::hook <- function(ev, src, line, fn) { ::log.push(ev.tochar() + fn + line + src); }\n"));
  ASSERT_TRUE(Run("setdebughook(::hook);\n"));
  ASSERT_TRUE(Run(kAddScript));
  // A null on the stack removes the script hook. Without this the chunk below, which joins the
  // log, would add its own events to it.
  sq_pushnull(v);
  sq_setdebughook(v);
  ASSERT_TRUE(Run("::out <- ::log.reduce(@(a, b) a + \",\" + b);\n"));
  sq_pushroottable(v);
  sq_pushstring(v, "out", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  const SQChar* s = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
  // the hook's own code reports nothing; the 'r' of setdebughook's chunk comes first
  EXPECT_STREQ(s, "rmain1hooked.nut,cmain1hooked.nut,lmain1hooked.nut,lmain3hooked.nut,lmain4hooked.nut,cadd2hooked.nut,"
                  "ladd2hooked.nut,radd2hooked.nut,rmain4hooked.nut");
}

TEST_F(DebugHook, BudgetStopsRunawayLoops) {
  // every loop iteration passes a line event, also when the whole loop is one line
  const char* loops[] = {
      "while (true) {}",
      "for (;;) {}",
      "do {} while (1)",
      "local a = [1]; foreach (x in a) a.push(x);",
      "function f(n) { return f(n + 1) + 1; } try { f(0); } catch (e) {} while (1) {}",
      "while (true) { try { while (1) {} } catch (e) {} }",
  };
  sq_enabledebuginfo(v, SQTrue);
  sq_setnativedebughook(v, BudgetHook);
  for (const char* src : loops) {
    // Each loop gets a fresh budget, since the previous one left the counter below zero and would
    // stop the next script at its first line.
    g_budget = 100000;
    EXPECT_FALSE(Run(src)) << src;
    // A negative counter shows that the hook ended the script. A failed Run alone could also come
    // from a compile error or a stack overflow.
    EXPECT_LT(g_budget, 0) << src;
    // a script that catches the error is stopped again at its next line
    if (std::string(src).find("try") == std::string::npos) {
      EXPECT_EQ(LastError(), "instruction budget exhausted") << src;
    }
  }
  // A finite loop under the same hook completes with budget to spare, so the hook does not disturb
  // scripts that stay within it.
  g_budget = 100000;
  EXPECT_TRUE(Run("local s = 0; for (local i = 0; i < 100; i++) s += i;"));
  EXPECT_GT(g_budget, 0);
}

TEST_F(DebugHook, FunctionAndClosureInfo) {
  ASSERT_TRUE(Run("function three(a, b, c) { local x = a; return x; }\n"));
  sq_pushroottable(v);
  sq_pushstring(v, "three", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQUnsignedInteger np = 0, nf = 0;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getclosureinfo(v, -1, &np, &nf)));
  EXPECT_EQ(np, 4u);  // 'this' counts
  EXPECT_EQ(nf, 0u);
  sq_settop(v, 0);
  // inside a native called from script: level 0 is the native, level 1 the script
  sq_pushroottable(v);
  sq_pushstring(v, "probe", -1);
  sq_newclosure(
      v,
      [](HSQUIRRELVM vm) -> SQInteger {
        SQFunctionInfo fi;
        if (SQ_FAILED(sq_getfunctioninfo(vm, 1, &fi))) return sq_throwerror(vm, "no info");
        // Index 0 at a level is 'this', so index 1 of the caller is its parameter p. On success
        // sq_getlocal also pushes the variable's value, which is why the pop below depends on the
        // returned name.
        const SQChar* local = sq_getlocal(vm, 1, 1);
        std::string r = std::string(fi.name) + "@" + fi.source + "/" + (local ? local : "?");
        sq_pop(vm, local ? 1 : 0);
        sq_pushstring(vm, r.c_str(), -1);
        return 1;
      },
      0);
  // The root table sits at -3, below the key and the closure; sq_newslot pops those two and leaves
  // the table.
  sq_newslot(v, -3, SQFalse);
  sq_settop(v, 0);
  ASSERT_TRUE(Run("function caller(p) { local q = 5; ::res <- probe(); }\ncaller(1);\n"));
  sq_pushroottable(v);
  sq_pushstring(v, "res", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  const SQChar* s = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
  EXPECT_STREQ(s, "caller@hooked.nut/p");
}

// ---------- automatic cycle collection ----------

SQInteger g_released = 0;
// Counts into a global, because the release hook is a plain function. The count lets a test see
// both a userdata that was not freed and one that was released twice.
SQInteger CountRelease(SQUserPointer, SQInteger) {
  g_released++;
  return 1;
}

// Each call returns a new userdata with the counting hook attached, so one script-side mkud()
// stands for exactly one expected release.
SQInteger MakeUserData(HSQUIRRELVM v) {
  sq_newuserdata(v, 8);
  sq_setreleasehook(v, -1, CountRelease);
  return 1;
}

TEST(CycleCollector, SelfReferencingTablesKeepAFlatFootprint) {
  HSQUIRRELVM v = sq_open(1024);
  // The slot t.me holds a reference to its own table, so the count does not reach zero when the
  // local goes out of scope. Only the collector can free these tables.
  const char* src = "for (local i = 0; i < 1000000; i++) { local t = {}; t.me <- t; }";
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, -1, "cycles.nut", SQFalse)));
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
  sq_pop(v, 1);
  // what is left is what piled up since the last automatic run: far below the million
  SQInteger left = sq_collectgarbage(v);
  EXPECT_GT(left, 0);
  EXPECT_LT(left, 20000);
  // A second run right after the first finds nothing, so the first one freed all the garbage there
  // was.
  EXPECT_EQ(sq_collectgarbage(v), 0);
  sq_close(v);
}

TEST(CycleCollector, AcyclicObjectsStillDieAtOnceAndHooksRunOnce) {
  HSQUIRRELVM v = sq_open(1024);
  sq_pushroottable(v);
  sq_pushstring(v, "mkud", -1);
  sq_newclosure(v, MakeUserData, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pop(v, 1);
  // The counter is global and must start at zero for the exact totals below.
  g_released = 0;
  // The loop makes 200000 userdata: 100000 in plain and 100000 in tables that refer to themselves.
  // Every tenth table is kept, so 10000 stay reachable while the script runs and 90000 become
  // garbage.
  const char* src =
      "local keep = [];\n"
      "for (local i = 0; i < 100000; i++) {\n"
      "  local t = { u = mkud() }; t.me <- t;\n"  // cyclic: freed by the collector
      "  if (i % 10 == 0) keep.push(t);\n"        // reachable: must survive every run
      "  local plain = mkud();\n"                 // acyclic: freed at the end of the iteration
      "}\n"
      "::kept <- keep.len();\n"
      "foreach (t in keep) if (!(\"u\" in t)) throw \"collected a live table\";\n";
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, -1, "hooks.nut", SQFalse)));
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
  sq_pop(v, 1);
  // 100000 plain ones died at once; most of the 90000 dropped cycles went automatically
  EXPECT_GT(g_released, 100000 + 60000);
  // the kept tables are cycles too, unreachable once the chunk has returned
  sq_collectgarbage(v);
  EXPECT_EQ(g_released, 200000);
  sq_close(v);
  // Closing the VM must not run a hook a second time, so the total is unchanged.
  EXPECT_EQ(g_released, 200000);
}

}  // namespace

namespace {

TEST(Compare, FailingCmpIsReported) {
  HSQUIRRELVM v = sq_open(1024);
  const char* src =
      "class Bad { function _cmp(o) { throw \"no order\"; } }\n"
      "class Good { v = 0; constructor(x) { v = x; } function _cmp(o) { return v <=> o.v; } }\n"
      "::bad <- Bad(); ::g1 <- Good(1); ::g2 <- Good(2);\n";
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, -1, "cmp.nut", SQFalse)));
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse)));
  sq_settop(v, 0);
  // Leaves just the named global on the stack: the root table used for the lookup is removed from
  // beneath it. Two calls therefore put both operands next to each other, as sq_cmp needs them.
  auto push = [&](const char* name) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_get(v, -2);
    sq_remove(v, -2);
  };
  push("g1");
  push("g2");
  // Good compares 1 <=> 2 here, so the value pushed first is the left operand.
  EXPECT_EQ(sq_cmp(v), -1);
  EXPECT_FALSE(sq_cmpfailed(v));
  sq_settop(v, 0);
  push("bad");
  push("g1");
  // Zero is also the result for equal values, so the return value alone cannot show that _cmp
  // threw; sq_cmpfailed makes the difference.
  EXPECT_EQ(sq_cmp(v), 0);
  EXPECT_TRUE(sq_cmpfailed(v));
  sq_getlasterror(v);
  const SQChar* s = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
  EXPECT_STREQ(s, "no order");
  sq_settop(v, 0);
  sq_pushinteger(v, 3);
  sq_pushinteger(v, 3);
  EXPECT_EQ(sq_cmp(v), 0);
  // An equal pair after the failed comparison shows that the failure flag is reset by the next
  // sq_cmp.
  EXPECT_FALSE(sq_cmpfailed(v));
  sq_close(v);
}

}  // namespace

namespace {

// Runaway recursion and oversized requests are script errors, also in sanitizer builds whose
// C frames are larger.
TEST(Limits, AreCatchableErrors) {
  struct Case {
    const char* src;
    const char* error;
  } cases[] = {
      {"function f(n) { return f(n + 1) + 1; } f(0);", "stack overflow"},
      {"class C { function _get(k) { return this[k + \"x\"]; } } C().a;", "Native stack overflow"},
      {"local a = [3, 1, 2]; function g(x, y) { a.sort(g); return 0; } a.sort(g);", "Native stack overflow"},
      {"local big = array(1 << 27);", "out of memory"},
      {"local s = \"\"; for (local i = 0; i < 2000; i++) s += \"(\"; compilestring(s + \"1\");",
       "script too deeply nested"},
  };
  // Each case gets its own VM, so an overflow or a refused allocation cannot influence the next
  // one.
  for (const Case& c : cases) {
    HSQUIRRELVM v = sq_open(1024);
    // The script stores the caught error in ::res. If nothing is thrown, ::res becomes "no error"
    // and the comparison at the end fails with a readable text.
    std::string src = std::string("try { ") + c.src + " ::res <- \"no error\"; } catch (e) { ::res <- e; }";
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), -1, "limits.nut", SQFalse))) << c.src;
    sq_pushroottable(v);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQFalse))) << c.src;
    sq_settop(v, 0);
    sq_pushroottable(v);
    sq_pushstring(v, "res", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    const SQChar* s = nullptr;
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s))) << c.src;
    EXPECT_STREQ(s, c.error) << c.src;
    sq_close(v);
  }
}

}  // namespace

namespace {

// What the error handler saw: the error and how many frames were below it.
std::string g_limit_error;
SQInteger g_limit_frames = 0;

SQInteger LimitHandler(HSQUIRRELVM v) {
  const SQChar* s = "<not a string>";
  sq_getstring(v, 2, &s);
  g_limit_error = s;
  SQStackInfos si;
  g_limit_frames = 0;
  while (SQ_SUCCEEDED(sq_stackinfos(v, g_limit_frames, &si))) g_limit_frames++;
  return 0;
}

// The error handler also runs for the error that reached a limit, with every frame still
// there, whether it is native or a script function.
TEST(Limits, UncaughtLimitErrorsReachTheErrorHandler) {
  struct Case {
    const char* src;
    const char* error;
    SQInteger minFrames;  // frames the handler sees at least (itself included)
  } cases[] = {
      {"function f(n) { return f(n + 1) + 1; } f(0);", "stack overflow", 200000},
      // each call() is a native making a call that raises, nested until the limit
      {"function f() { f.call(this); } f();", "Native stack overflow", 2 * 199},
  };
  for (const Case& c : cases) {
    for (bool native : {true, false}) {
      SCOPED_TRACE(std::string(c.src) + (native ? " (native handler)" : " (script handler)"));
      HSQUIRRELVM v = sq_open(1024);
      g_limit_error.clear();
      g_limit_frames = 0;
      sq_pushroottable(v);
      sq_pushstring(v, "record", -1);
      sq_newclosure(v, LimitHandler, 0);
      sq_newslot(v, -3, SQFalse);
      sq_poptop(v);
      std::string src = native ? "" : "seterrorhandler(function(e) { record(e); });";
      src += c.src;
      if (native) {
        sq_newclosure(v, LimitHandler, 0);
        sq_seterrorhandler(v);
      }
      ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src.c_str(), -1, "limits.nut", SQFalse)));
      sq_pushroottable(v);
      EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
      EXPECT_EQ(g_limit_error, c.error);
      EXPECT_GE(g_limit_frames, c.minFrames);
      sq_close(v);
    }
  }
}

}  // namespace
