// Crafted code that the verifier accepts must run without touching memory it should not:
// iterator registers of FOREACH hold whatever the code put there.
#include <gtest/gtest.h>
#include "script_vm.h"
#include "sqopcodes.h"
#include "stream_util.h"

namespace {

// One function (stack of 6, no line markers) with one string literal.
std::string CraftedFunction(const std::string& literal, const std::vector<SQInstruction>& code) {
  StreamBuilder b;
  b.Header().FunctionStart(1, 6).U32(1).Str("this").U32(1).Str(literal).U32(0).U32(0).U32(0).U32(0);
  b.U32((uint32_t)code.size());
  for (const SQInstruction& i : code) b.Instruction(i.op, i._arg0, i._arg1, i._arg2, i._arg3);
  b.U32(0).U32(0).U8('E');
  return b.bytes;
}

TEST(CraftedCode, ForeachWithAnIteratorOutOfRangeEndsTheLoop) {
  // r1 the container, r2..r4 key, value and iterator; the iterator starts far outside
  const SQInstruction containers[] = {
      SQInstruction(OP_LOAD, 1, 0),       // the string literal
      SQInstruction(OP_LOADROOT, 1),      // a table with slots
      SQInstruction(OP_NEWARRAY, 1, 0),   // an empty array
  };
  for (const SQInstruction& load : containers) {
    for (int32_t start : {-1, -3, -1000000, 1000000}) {
      SCOPED_TRACE(std::to_string(load.op) + " from " + std::to_string(start));
      ScriptVM vm;
      std::string bytes = CraftedFunction("crafted", {load, SQInstruction(OP_LOADINT, 4, start),
                                                       SQInstruction(OP_FOREACH, 1, 1, 2),
                                                       SQInstruction(OP_RETURN, 1, 3),  // a step ran
                                                       SQInstruction(OP_RETURN, 1, 4)}); // the loop ended
      ASSERT_TRUE(ReadBytes(vm.vm(), bytes)) << vm.LastError();
      sq_pushroottable(vm.vm());
      ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm.vm(), 1, SQTrue, SQFalse))) << vm.LastError();
      SQInteger it = 0;
      EXPECT_TRUE(SQ_SUCCEEDED(sq_getinteger(vm.vm(), -1, &it)));  // the loop ended: the iterator as it was
      EXPECT_EQ(it, start);
    }
  }
}

TEST(CraftedCode, NextWithANegativeIteratorFails) {
  ScriptVM vm;
  HSQUIRRELVM v = vm.vm();
  ASSERT_TRUE(vm.Compile("class C { a = 1; b = 2; } ::c <- C; ::i <- C(); ::t <- {x = 1, y = 2}; ::a <- [1, 2];"
                         " ::s <- \"abc\";", "next.nut"));
  ASSERT_TRUE(vm.CallTop());
  for (const char* name : {"t", "a", "s", "c", "i"}) {
    SCOPED_TRACE(name);
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
    sq_pushinteger(v, -2);
    EXPECT_TRUE(SQ_FAILED(sq_next(v, -2)));
    sq_settop(v, 0);
  }
}

}  // namespace
