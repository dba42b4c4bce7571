// Damaged, truncated and crafted streams are refused with an error: no crash, no change to the
// stack, no allocation bigger than the bytes delivered, and nothing accepted that the writer
// would not produce.
#include <gtest/gtest.h>
#include "allocation_probe.h"
#include "script_vm.h"
#include "sqopcodes.h"
#include "stream_util.h"

namespace {

// Touches every part of the format: literals of each kind, nested functions, default values,
// outers, traps, loops, a generator, a class, line and local information.
const char* kRichScript =
    "local t = { a = 1, b = 2.5, c = \"s\", d = null, e = true };\n"
    "function f(x, y = 3, z = \"q\") {\n"
    "  local k = x;\n"
    "  local add = function(n) { k += n; return k; };\n"
    "  try { add(y); throw \"boom\"; } catch (e) { k = [k, e, [1, 2]]; }\n"
    "  return k;\n"
    "}\n"
    "function gen(n) { for (local i = 0; i < n; i++) yield i; }\n"
    "class C { v = 1; constructor(q) { v = q; } function get() { return v; } }\n"
    "foreach (i, v in gen(3)) print(i + v);\n"
    "print(f(1).len() + C(4).get());\n";

// SetUp compiles the rich script and serializes it into good, which the tests then cut or alter.
// TryRead checks the reader's contract on each attempt: a failure leaves the stack level unchanged
// and sets a prefixed error, a success pushes exactly one closure, which the caller must pop or
// call.
class HostileStream : public ::testing::Test {
 protected:
  ScriptVM vm;
  std::string good;
  void SetUp() override {
    ASSERT_TRUE(vm.Compile(kRichScript, "rich.nut"));
    ASSERT_TRUE(WriteTop(vm.vm(), good));
    sq_pop(vm.vm(), 1);
  }
  // Reads bytes; a failure must leave the stack as it was and say why.
  bool TryRead(const std::string& bytes, std::string* error = nullptr, size_t* consumed = nullptr) {
    SQInteger top = sq_gettop(vm.vm());
    bool ok = ReadBytes(vm.vm(), bytes, consumed);
    if (!ok) {
      EXPECT_EQ(sq_gettop(vm.vm()), top);
      std::string e = vm.LastError();
      // rfind with position 0 tests for a prefix: it can match only at the start of the text.
      EXPECT_EQ(e.rfind("cannot read closure: ", 0), 0u) << e;
      if (error) *error = e;
    } else {
      EXPECT_EQ(sq_gettop(vm.vm()), top + 1);
    }
    return ok;
  }
};

TEST_F(HostileStream, TheUndamagedStreamRuns) {
  ASSERT_TRUE(TryRead(good));
  EXPECT_TRUE(vm.CallTop()) << vm.err;
  // The generator yields 0, 1, 2 with the same indexes, so the loop prints 0, 2 and 4. f(1)
  // returns an array of 3 elements and C(4).get() gives 4, hence the final 7.
  EXPECT_EQ(vm.out, "0247");
}

TEST_F(HostileStream, EveryTruncationFails) {
  // Starts with the empty stream and ends one byte short of the whole, so every proper prefix is
  // tried.
  for (size_t len = 0; len < good.size(); len++) {
    std::string error;
    EXPECT_FALSE(TryRead(good.substr(0, len), &error)) << "accepted " << len << " of " << good.size() << " bytes";
    EXPECT_NE(error.find("truncated stream"), std::string::npos) << len << ": " << error;
  }
}

TEST_F(HostileStream, SingleByteChangesAreRefusedOrExactlyWhatTheWriterMakes) {
  const int kChanges[] = {0x01, 0x80, 0x100, 0x1FF};  // flip bit 0, flip bit 7, set 0x00, set 0xFF
  for (size_t pos = 0; pos < good.size(); pos++) {
    for (int change : kChanges) {
      std::string bad = good;
      unsigned char c = (unsigned char)bad[pos];
      // 0x100 and 0x1FF lie outside the byte range and mark "set" operations; the other values are
      // XOR masks. For a byte 0x41 the four results are 0x40, 0xC1, 0x00 and 0xFF.
      bad[pos] = (char)(change == 0x100 ? 0x00 : change == 0x1FF ? 0xFF : c ^ change);
      // Setting a byte to the value it already has changes nothing, and the good stream would of
      // course be accepted.
      if (bad == good) continue;
      size_t consumed = 0;
      if (!TryRead(bad, nullptr, &consumed)) continue;
      // accepted: a different but valid closure (a changed constant, a line number...)
      std::string again;
      EXPECT_TRUE(WriteTop(vm.vm(), again)) << "byte " << pos;
      // Writing the accepted closure again must reproduce the bytes that were read. Only the
      // consumed part is compared, because a changed byte may let the reader finish before the end
      // of the data.
      EXPECT_EQ(again, bad.substr(0, consumed)) << "byte " << pos;
      sq_pop(vm.vm(), 1);
    }
  }
}

TEST_F(HostileStream, HeadersOfOtherFormatsOrBuildsAreRefused) {
  struct Case {
    size_t offset;
    char value;
    const char* error;
  } cases[] = {
      {0, 'x', "not a compiled closure"},
      {7, '\r', "not a compiled closure"},
      {8, 0x00, "unsupported format version"},
      {9, 0x01, "unsupported format version"},
      {10, 8, "integer, float or character size differs"},
      {11, 8, "integer, float or character size differs"},
      {12, 2, "integer, float or character size differs"},
  };
  for (const Case& c : cases) {
    // Each case patches one byte of a fresh copy, so the reported error belongs to that byte
    // alone.
    std::string bad = good, error;
    bad[c.offset] = c.value;
    EXPECT_FALSE(TryRead(bad, &error)) << c.offset;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.offset << ": " << error;
  }
  std::string error;
  EXPECT_FALSE(TryRead(StreamBuilder().Header(SQ_BYTECODE_STREAM_TAG, 4, 8, 1).FunctionStart(1, 2).bytes, &error));
  EXPECT_NE(error.find("size differs"), std::string::npos) << error;
}

// A function up to its parameter names, with the given number of literals claimed.
StreamBuilder UpToLiterals(uint32_t nliterals) {
  StreamBuilder b;
  // The stream stops right after the literal count. Callers append as many literals as they like,
  // so the claimed number and the delivered data can disagree.
  b.Header().FunctionStart(1, 4).U32(1).Str("this").U32(nliterals);
  return b;
}

TEST_F(HostileStream, ClaimedCountsBeyondTheDataFailWithoutBigAllocations) {
  struct Case {
    const char* what;
    std::string bytes;
    const char* error;
  } cases[] = {
      {"literals", UpToLiterals(0x000FFFFF).Int(1).Int(2).bytes, "truncated stream"},
      {"literals over the limit", UpToLiterals(0xFFFFFFFF).bytes, "too many literals"},
      {"literals one over the limit", UpToLiterals(0x00100001).bytes, "too many literals"},
      {"string length", UpToLiterals(1).U8(4).U32(0x0FFFFFFF).U32(0).bytes, "truncated stream"},
      {"string length over the limit", UpToLiterals(1).U8(4).U32(0xFFFFFFF0).bytes, "too many bytes in a string"},
      {"instructions", UpToLiterals(0).U32(0).U32(0).U32(0).U32(0).U32(0x000FFFFF).Instruction(OP_RETURN, 0xFF).bytes,
       "truncated stream"},
      {"functions", UpToLiterals(0).U32(0).U32(0).U32(0).U32(0).U32(1).Instruction(OP_RETURN, 0xFF).U32(0x000FFFFF).bytes,
       "truncated stream"},
      {"parameter names", StreamBuilder().Header().FunctionStart(1, 4).U32(0xFFFFFF).bytes, "too many parameter names"},
      {"source name", StreamBuilder().Header().U8('F').U8(4).U32(0x0FFFFFFF).bytes, "truncated stream"},
  };
  for (const Case& c : cases) {
    std::string error;
    // The probe is armed just around the read, so building the case table does not count.
    ArmAllocationProbe();
    EXPECT_FALSE(TryRead(c.bytes, &error)) << c.what;
    size_t largest = DisarmAllocationProbe();
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    // The bound is 1 MiB. Reserving the claimed 0x0FFFFFFF bytes of a string up front would take
    // about 256 MiB and fail here.
    EXPECT_LT(largest, (size_t)(1 << 20)) << c.what;
  }
}

TEST_F(HostileStream, CraftedCodeIsRefusedByTheReader) {
  // a complete, well-formed function whose code leaves its frame
  auto function = [](uint8_t op, uint8_t a0, int32_t a1) {
    StreamBuilder b;
    b.Header().FunctionStart(1, 4).U32(1).Str("this").U32(0).U32(0).U32(0).U32(0).U32(0).U32(2);
    // The instruction under test is number 0, followed by a return, so the function has two
    // instructions and no literals.
    b.Instruction(op, a0, a1).Instruction(OP_RETURN, 0xFF).U32(0).U32(0).U8('E');
    return b.bytes;
  };
  std::string error;
  // The same builder with operands in range is accepted, so the refusals below come from the
  // changed instruction and not from a malformed stream.
  EXPECT_TRUE(TryRead(function(OP_MOVE, 1, 0), &error)) << error;
  sq_pop(vm.vm(), 1);
  EXPECT_FALSE(TryRead(function(OP_MOVE, 9, 0), &error));
  EXPECT_NE(error.find("operand out of range at instruction 0"), std::string::npos) << error;
  // Literal 0 does not exist, since the function declares none.
  EXPECT_FALSE(TryRead(function(OP_LOAD, 1, 0), &error));
  EXPECT_NE(error.find("operand out of range"), std::string::npos) << error;
  // A jump by 7 lands beyond the two instructions.
  EXPECT_FALSE(TryRead(function(OP_JMP, 0, 7), &error));
  EXPECT_NE(error.find("operand out of range"), std::string::npos) << error;
  // OP__COUNT is used as the first value that is not an opcode.
  EXPECT_FALSE(TryRead(function(OP__COUNT, 0, 0), &error));
  EXPECT_NE(error.find("invalid opcode"), std::string::npos) << error;
}

}  // namespace
