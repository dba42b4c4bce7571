// The step budget bounds every run, also of bytecode made by hand that carries no line
// markers and loops through traps or foreach exits; once spent, no try catches it.
#include <gtest/gtest.h>
#include "script_vm.h"
#include "sqopcodes.h"
#include "stream_util.h"

namespace {

const SQInteger kSteps = 100000;

class StepBudget : public ::testing::Test {
 protected:
  ScriptVM vm;
  HSQUIRRELVM v() const { return vm.vm(); }
  // Runs the closure on top of the stack under a fresh budget.
  bool RunTop() {
    sq_setstepbudget(v(), kSteps);
    return vm.CallTop();
  }
  bool RunSource(const char* src) {
    if (!vm.Compile(src, "budget.nut")) return false;
    return RunTop();
  }
};

TEST_F(StepBudget, StopsEveryKindOfRunawayScript) {
  const char* scripts[] = {
      "while (true) {}",
      "for (;;) {}",
      "do {} while (1)",
      "local a = [1]; foreach (x in a) a.push(x);",
      // 2^60 calls without a single loop
      "function f(n) { if (n > 0) { f(n - 1); f(n - 1); } } f(60);",
      "function g() { return g(); } g();",
      "while (true) { try { while (1) {} } catch (e) {} }",
      "function w() { try { while (1) {} } catch (e) { w(); } } while (1) { try { w(); } catch (e) {} }",
      "function gen() { while (1) yield 1; } foreach (x in gen()) {}",
      "local t = newthread(function() { while (1) suspend(1); }); t.call(); while (1) t.wakeup();",
      "local a = [3, 1, 2]; while (1) a.sort(@(x, y) x <=> y);",
  };
  for (const char* src : scripts) {
    EXPECT_FALSE(RunSource(src)) << src;
    EXPECT_EQ(vm.LastError(), "step budget exhausted") << src;
    EXPECT_EQ(sq_getstepbudget(v()), 0) << src;
  }
}

TEST_F(StepBudget, FiniteScriptsRunAndPayPerIterationAndCall) {
  ASSERT_TRUE(RunSource("local s = 0; for (local i = 0; i < 100; i++) s += i; print(s);")) << vm.err;
  EXPECT_EQ(vm.out, "4950");
  SQInteger afterLoop = sq_getstepbudget(v());
  EXPECT_LT(afterLoop, kSteps - 100);  // one step per iteration at least
  EXPECT_GT(afterLoop, kSteps - 1000);
  ASSERT_TRUE(RunSource("function f(n) { return n; } for (local i = 0; i < 10; i++) f(i);"));
  EXPECT_LE(sq_getstepbudget(v()), kSteps - 20);
}

TEST_F(StepBudget, StaysSpentUntilANewBudgetIsSet) {
  ASSERT_TRUE(vm.Compile("function f() { return 7; } while (1) {}", "budget.nut"));
  EXPECT_FALSE(RunTop());
  // the loop ran out: calling the function it defined fails too, until a new budget
  sq_pushroottable(v());
  sq_pushstring(v(), "f", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v(), -2)));
  sq_pushroottable(v());
  EXPECT_TRUE(SQ_FAILED(sq_call(v(), 1, SQTrue, SQFalse)));
  EXPECT_EQ(vm.LastError(), "step budget exhausted");
  sq_setstepbudget(v(), 10);
  sq_pushroottable(v());
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v(), 1, SQTrue, SQFalse)));
  SQInteger r = 0;
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(v(), -1, &r)));
  EXPECT_EQ(r, 7);
  EXPECT_EQ(sq_getstepbudget(v()), 9);
  // without a budget nothing is counted
  sq_setstepbudget(v(), -1);
  EXPECT_EQ(sq_getstepbudget(v()), -1);
}

TEST_F(StepBudget, CoversThreadsMadeBeforeIt) {
  ASSERT_TRUE(vm.Compile("::t <- newthread(function() { while (1) {} });", "thread.nut"));
  ASSERT_TRUE(vm.CallTop()) << vm.err;
  EXPECT_FALSE(RunSource("::t.call();"));
  EXPECT_EQ(sq_getstepbudget(v()), 0);
}

// One function of the given instructions (stack of 6, no literals, no line markers).
std::string CraftedFunction(const std::vector<SQInstruction>& code) {
  StreamBuilder b;
  b.Header().FunctionStart(1, 6).U32(1).Str("this").U32(0).U32(0).U32(0).U32(0).U32(0).U32((uint32_t)code.size());
  for (const SQInstruction& i : code) b.Instruction(i.op, i._arg0, i._arg1, i._arg2, i._arg3);
  b.U32(0).U32(0).U8('E');
  return b.bytes;
}

TEST_F(StepBudget, StopsCraftedLoopsWithoutLineMarkers) {
  struct Case {
    const char* what;
    std::vector<SQInstruction> code;
  } cases[] = {
      {"jump to itself", {SQInstruction(OP_JMP, 0, -1), SQInstruction(OP_RETURN, 0xFF)}},
      // the trap leads back to the instruction that sets it, and the throw fires it again
      {"trap loop",
       {SQInstruction(OP_PUSHTRAP, 1, -1), SQInstruction(OP_THROW, 0, 1), SQInstruction(OP_RETURN, 0xFF)}},
      // the end of the foreach jumps back to the start
      {"foreach exit leading back",
       {SQInstruction(OP_NEWARRAY, 1, 0), SQInstruction(OP_FOREACH, 1, -2, 2), SQInstruction(OP_RETURN, 0xFF)}},
  };
  for (const Case& c : cases) {
    std::string bytes = CraftedFunction(c.code);
    if (!ReadBytes(v(), bytes)) {
      ADD_FAILURE() << c.what << ": the reader refused it: " << vm.LastError();
      continue;
    }
    EXPECT_FALSE(RunTop()) << c.what;
    EXPECT_EQ(vm.LastError(), "step budget exhausted") << c.what;
  }
}

}  // namespace
