// sq_interrupt: another thread stops a runaway script; no try catches the error, the error
// handler sees it with the frames still there, and every later call fails the same way.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "squirrel.h"

namespace {

std::atomic<bool> g_running{false};
std::string g_handled;
SQInteger g_handled_frames = 0;

// started(): the script is about to run for ever.
SQInteger Started(HSQUIRRELVM) {
  g_running = true;
  return 0;
}

SQInteger Handler(HSQUIRRELVM v) {
  const SQChar* s = "<not a string>";
  sq_getstring(v, 2, &s);
  g_handled = s;
  SQStackInfos si;
  g_handled_frames = 0;
  while (SQ_SUCCEEDED(sq_stackinfos(v, g_handled_frames, &si))) g_handled_frames++;
  return 0;
}

class Interrupt : public ::testing::Test {
 protected:
  HSQUIRRELVM v = nullptr;
  void SetUp() override {
    g_running = false;
    g_handled.clear();
    v = sq_open(1024);
    sq_pushroottable(v);
    sq_pushstring(v, "started", -1);
    sq_newclosure(v, Started, 0);
    sq_newslot(v, -3, SQFalse);
    sq_poptop(v);
    sq_newclosure(v, Handler, 0);
    sq_seterrorhandler(v);
  }
  void TearDown() override { sq_close(v); }

  // Runs src, which calls started() and then never ends, while another thread interrupts it
  // once it has started. False when the run failed, as it must.
  bool RunInterrupted(const std::string& src) {
    SQInteger top = sq_gettop(v);
    if (SQ_FAILED(sq_compilebuffer(v, src.c_str(), -1, "forever.nut", SQTrue))) return true;
    HSQUIRRELVM vm = v;
    std::thread interrupter([vm] {
      while (!g_running) std::this_thread::yield();
      sq_interrupt(vm);
    });
    sq_pushroottable(v);
    bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
    interrupter.join();
    sq_settop(v, top);
    return ok;
  }
  std::string LastError() {
    sq_getlasterror(v);
    const SQChar* s = "<not a string>";
    sq_getstring(v, -1, &s);
    std::string r = s;
    sq_poptop(v);
    return r;
  }
};

TEST_F(Interrupt, StopsEveryKindOfRunawayScriptWhateverTryCatches) {
  const char* scripts[] = {
      "while (true) {}",
      "for (;;) {}",
      "do {} while (1)",
      "local a = [1]; foreach (x in a) a.push(x);",
      "function g() { return g(); } g();",
      "function f(n) { if (n > 0) { f(n - 1); f(n - 1); } } f(60);",
      "while (true) { try { while (1) {} } catch (e) {} }",
      "while (true) { try { throw \"again\"; } catch (e) {} }",
      "while (true) { try { local x = null; x.y; } catch (e) {} }",
      "function w() { try { while (1) {} } catch (e) { w(); } } while (1) { try { w(); } catch (e) {} }",
      "function gen() { while (1) yield 1; } foreach (x in gen()) {}",
      "local t = newthread(function() { while (1) {} }); t.call();",
      "local t = newthread(function() { while (1) suspend(1); }); t.call(); while (1) t.wakeup();",
      "local a = [3, 1, 2]; while (1) try { a.sort(@(x, y) x <=> y); } catch (e) {}",
  };
  for (const char* body : scripts) {
    SCOPED_TRACE(body);
    TearDown();
    SetUp();
    EXPECT_FALSE(RunInterrupted(std::string("started(); ") + body));
    EXPECT_EQ(LastError(), "Interrupted");
    EXPECT_EQ(g_handled, "Interrupted");
    EXPECT_GE(g_handled_frames, 2);  // the handler and the script's frame at least
  }
}

TEST_F(Interrupt, HandlerSeesTheFramesOfTheLoop) {
  EXPECT_FALSE(RunInterrupted("function spin() {\n  while (true) {}\n}\nfunction outer() { spin(); }\nstarted();\nouter();"));
  EXPECT_EQ(g_handled, "Interrupted");
  EXPECT_EQ(g_handled_frames, 4);  // handler, spin, outer, the top level
}

// Told of every error, caught ones too, a handler that interrupts on the first one does so
// after the VM decided a try catches it: the trap is not taken, and the handler is told of
// "Interrupted" once, with the script's frame still there.
std::vector<std::string> g_told;
SQInteger InterruptingHandler(HSQUIRRELVM v) {
  const SQChar* s = "<not a string>";
  sq_getstring(v, 2, &s);
  g_told.push_back(s);
  SQStackInfos si;
  g_handled_frames = 0;
  while (SQ_SUCCEEDED(sq_stackinfos(v, g_handled_frames, &si))) g_handled_frames++;
  sq_interrupt(v);
  return 0;
}

TEST_F(Interrupt, ComingWhileACaughtErrorIsHandledReachesTheHandler) {
  for (const char* body : {"try { throw \"caught\"; } catch (e) { ::after <- 1; }",
                           "function f() { try { throw \"caught\"; } catch (e) {} } try { f(); } catch (e) {}"}) {
    SCOPED_TRACE(body);
    TearDown();
    SetUp();
    g_told.clear();
    sq_newclosure(v, InterruptingHandler, 0);
    sq_seterrorhandler(v);
    sq_notifyallexceptions(v, SQTrue);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, body, -1, "caught.nut", SQTrue)));
    sq_pushroottable(v);
    EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
    EXPECT_EQ(LastError(), "Interrupted");
    EXPECT_EQ(g_told, (std::vector<std::string>{"caught", "Interrupted"}));
    EXPECT_GE(g_handled_frames, 2);  // the handler and the script's frame at least
    sq_pushroottable(v);
    sq_pushstring(v, "after", -1);
    EXPECT_TRUE(SQ_FAILED(sq_get(v, -2))) << "the catch block ran";
    sq_settop(v, 0);
  }
}

TEST_F(Interrupt, StaysForEveryLaterCall) {
  EXPECT_FALSE(RunInterrupted("function f() { return 7; } started(); while (1) {}"));
  sq_pushroottable(v);
  sq_pushstring(v, "f", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQTrue, SQFalse)));
  EXPECT_EQ(LastError(), "Interrupted");
}

TEST_F(Interrupt, WithoutItTriesCatchAsBefore) {
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(
      v, "local s = 0; for (local i = 0; i < 100; i++) s += i; try { throw 1; } catch (e) s += e; ::r <- s;", -1,
      "plain.nut", SQTrue)));
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue)));
  sq_settop(v, 0);
  sq_pushroottable(v);
  sq_pushstring(v, "r", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQInteger r = 0;
  sq_getinteger(v, -1, &r);
  EXPECT_EQ(r, 4951);
  EXPECT_TRUE(g_handled.empty());
}

}  // namespace
