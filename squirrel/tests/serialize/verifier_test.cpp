// Code verification on hand-built prototypes: what the VM would trust is checked first, and
// the writer refuses what the reader would refuse.
#include <gtest/gtest.h>
#include <functional>
#include "script_vm.h"
#include "sqclosure.h"
#include "sqserialize_verify.h"
#include "sqvm.h"
#include "stream_util.h"

namespace {

using I = SQInstruction;

// Owns a hand-built prototype through a counted reference. p() gives a plain pointer that holds no
// reference, so it is good only while this object, or something else that refers to the prototype,
// is alive.
struct Built {
  SQObjectPtr proto;
  SQFunctionProto* p() const { return _funcproto(proto); }
};

// A function of stack size 4 with one string literal and the given code.
Built Make(HSQUIRRELVM v, std::vector<I> code) {
  SQFunctionProto* p = new SQFunctionProto();
  // The reference is taken before the strings below are created, so the prototype has an owner
  // from the start.
  Built b{SQObjectPtr(p)};
  p->_nparams = 1;
  // Registers 0 to 3 exist and 4 is the first one outside; the cases rely on this, and on index 0
  // being the only literal.
  p->_stacksize = 4;
  p->_parameters.push_back(SQObjectPtr(SQString::Create(v->_sharedstate, "this")));
  p->_literals.push_back(SQObjectPtr(SQString::Create(v->_sharedstate, "k")));
  p->_instructions = std::move(code);
  return b;
}

// Adds a nested function returning null that captures register src of p as an outer.
void AddCapturing(HSQUIRRELVM v, SQFunctionProto* p, SQInteger src) {
  Built n = Make(v, {I(OP_RETURN, SQ_NOTARGET)});
  SQOuterVar ov;
  ov._name = SQObjectPtr(SQString::Create(v->_sharedstate, "o"));
  // The register belongs to the enclosing function p, not to the nested one, so it has to fit p's
  // stack size.
  ov._src = src;
  ov._type = otLOCAL;
  n.p()->_outervalues.push_back(ov);
  // This stores a second reference, which keeps the nested prototype alive once n goes out of
  // scope.
  p->_functions.push_back(n.proto);
}

// One prototype and the verdict expected for it. error is only a part of the message, looked for
// both in what the verifier reports and in the VM's last error after the writer refuses; adjust,
// if set, changes the prototype after Make has built it and before it is checked.
struct Case {
  const char* name;
  std::vector<I> code;
  const char* error;  // nullptr: valid
  std::function<void(HSQUIRRELVM, SQFunctionProto*)> adjust;
};

// Jump and trap offsets count from the following instruction: in the first case the trap at 0 with
// offset 5 leads to 6, and the jump at 5 with offset 1 to the RETURN at 7. Most invalid cases sit
// just past a limit, such as LOADNULLS from register 2 with count 3, which would touch 2, 3 and 4
// of a stack of 4. The huge null count checks that the range test holds where register plus count
// no longer fits 32 bits.
const Case kCases[] = {
    {"traps, arrays and jumps",
     {I(OP_PUSHTRAP, 1, 5), I(OP_NEWARRAY, 2, 1), I(OP_LOADINT, 3, 7), I(OP_APPEND, 2, 3), I(OP_POPTRAP, 0, 1),
      I(OP_JMP, 0, 1), I(OP_LOADNULLS, 1, 1), I(OP_RETURN, 1, 2)},
     nullptr, nullptr},
    {"register beyond the stack", {I(OP_MOVE, 1, 9), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"target beyond the stack", {I(OP_LOADINT, 4, 0), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"missing literal", {I(OP_LOAD, 1, 1), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"negative literal", {I(OP_GETK, 1, -1, 0), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"missing function", {I(OP_CLOSURE, 1, 0), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"missing outer", {I(OP_GETOUTER, 1, 0), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"jump past the end", {I(OP_JMP, 0, 1), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"jump before the start", {I(OP_JMP, 0, -2), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"trap handler outside", {I(OP_PUSHTRAP, 1, 9), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"unknown opcode", {I((SQOpcode)OP__COUNT), I(OP_RETURN, SQ_NOTARGET)}, "invalid opcode", nullptr},
    {"nulls past the stack", {I(OP_LOADNULLS, 2, 3), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"huge null count", {I(OP_LOADNULLS, 2, 0x7FFFFFFF), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"call arguments past the stack", {I(OP_CALL, SQ_NOTARGET, 2, 2), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"call without this", {I(OP_CALL, SQ_NOTARGET, 1, 0), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"prepcall pair past the stack", {I(OP_PREPCALLK, 3, 0, 0), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"foreach slots past the stack", {I(OP_FOREACH, 0, 0, 2), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"member attributes below register 0", {I(OP_NEWMEMBER, 1, 1, 0, 2), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"huge array reservation", {I(OP_NEWARRAY, 1, 1000000), I(OP_RETURN, SQ_NOTARGET)}, "operand out of range", nullptr},
    {"code running off its end", {I(OP_LOADINT, 1, 1)}, "runs past its end", nullptr},
    {"pop of a trap never pushed", {I(OP_POPTRAP, 0, 1), I(OP_RETURN, SQ_NOTARGET)}, "pops traps never pushed", nullptr},
    {"paths with different traps",
     {I(OP_JZ, 1, 1), I(OP_PUSHTRAP, 1, 1), I(OP_RETURN, SQ_NOTARGET), I(OP_RETURN, SQ_NOTARGET)},
     "different trap counts", nullptr},
    {"append to a number", {I(OP_LOADINT, 1, 1), I(OP_APPEND, 1, 2), I(OP_RETURN, SQ_NOTARGET)}, "APPEND", nullptr},
    {"append after the array was replaced on one path",
     {I(OP_NEWARRAY, 1, 0), I(OP_JZ, 2, 1), I(OP_LOADINT, 1, 5), I(OP_APPEND, 1, 2), I(OP_RETURN, SQ_NOTARGET)},
     "APPEND", nullptr},
    {"append after a call reused the register",
     {I(OP_NEWARRAY, 2, 0), I(OP_CALL, SQ_NOTARGET, 1, 1), I(OP_APPEND, 2, 1), I(OP_RETURN, SQ_NOTARGET)},
     "APPEND", nullptr},
    {"append to an array an open outer may change",
     {I(OP_NEWARRAY, 1, 0), I(OP_CLOSURE, 2, 0), I(OP_APPEND, 1, 3), I(OP_RETURN, SQ_NOTARGET)}, "APPEND",
     [](HSQUIRRELVM v, SQFunctionProto* p) { AddCapturing(v, p, 1); }},
    {"append to a new array after the outer closed",
     {I(OP_CLOSURE, 2, 0), I(OP_CLOSE, 0, 1), I(OP_NEWARRAY, 1, 0), I(OP_APPEND, 1, 3), I(OP_RETURN, SQ_NOTARGET)},
     nullptr, [](HSQUIRRELVM v, SQFunctionProto* p) { AddCapturing(v, p, 1); }},
    {"outer from a register beyond the stack", {I(OP_RETURN, SQ_NOTARGET)}, "outside the stack",
     [](HSQUIRRELVM v, SQFunctionProto* p) { AddCapturing(v, p, 4); }},
    {"default value from a register beyond the stack", {I(OP_RETURN, SQ_NOTARGET)}, "outside the stack",
     [](HSQUIRRELVM v, SQFunctionProto* p) {
       // Register 1 is a valid source for the outer, so only the default value set below can cause
       // the refusal.
       AddCapturing(v, p, 1);
       SQFunctionProto* n = _funcproto(p->_functions[0]);
       n->_nparams = 2;
       // Default values are taken from registers of the enclosing function, and 7 lies beyond its
       // stack of 4.
       n->_defaultparams.push_back(7);
     }},
    {"stack too big", {I(OP_RETURN, SQ_NOTARGET)}, "stack size", [](HSQUIRRELVM, SQFunctionProto* p) { p->_stacksize = 256; }},
    {"parameters beyond the stack", {I(OP_RETURN, SQ_NOTARGET)}, "parameter count",
     [](HSQUIRRELVM, SQFunctionProto* p) { p->_nparams = 4; p->_varparams = true; }},
    {"local beyond the stack", {I(OP_RETURN, SQ_NOTARGET)}, "outside the stack",
     [](HSQUIRRELVM v, SQFunctionProto* p) {
       // The last value is the local's register: 4, the first one outside the stack.
       p->_localvarinfos.push_back({SQObjectPtr(SQString::Create(v->_sharedstate, "l")), 0, 1, 4});
     }},
    {"line entries out of order", {I(OP_RETURN, SQ_NOTARGET)}, "out of order",
     [](HSQUIRRELVM, SQFunctionProto* p) { p->_lineinfos = {{3, 1}, {4, 0}}; }},
    {"literal of another kind", {I(OP_RETURN, SQ_NOTARGET)}, "literal of a kind",
     [](HSQUIRRELVM v, SQFunctionProto* p) { p->_literals.push_back(SQObjectPtr(SQTable::Create(v->_sharedstate, 0))); }},
    {"functions nested too deeply", {I(OP_RETURN, SQ_NOTARGET)}, "nested deeper",
     [](HSQUIRRELVM v, SQFunctionProto* p) {
       // The bound is inclusive, so the chain goes one level deeper than allowed: a limit of 2
       // would give three functions nested below the outermost.
       for (int k = 0; k <= kStreamMaxNesting; k++) {
         Built n = Make(v, {I(OP_RETURN, SQ_NOTARGET)});
         p->_functions.push_back(n.proto);
         // Moves down to the function just added. The pointer outlives n because the parent's
         // _functions already holds a reference.
         p = n.p();
       }
     }},
};

// Each case gets its own VM. The prototypes use strings from its shared state; they are locals of
// the test body and so are released before the fixture destroys the VM.
class Verifier : public ::testing::TestWithParam<Case> {
 protected:
  ScriptVM vm;
};

TEST_P(Verifier, ChecksCodeBeforeWritingIt) {
  const Case& c = GetParam();
  HSQUIRRELVM v = vm.vm();
  Built b = Make(v, c.code);
  // A case given nullptr here has an empty std::function, which must not be called.
  if (c.adjust) c.adjust(v, b.p());
  std::string err;
  bool ok = SQ_VerifyProto(b.p(), 0, err);
  EXPECT_EQ(ok, c.error == nullptr) << err;
  if (c.error) {
    EXPECT_NE(err.find(c.error), std::string::npos) << err;
  }

  // the writer applies the same checks and a valid function survives the trip
  SQObjectPtr clo(SQClosure::Create(v->_sharedstate, b.p(), SQObjectPtr()));
  // WriteTop takes the closure from the top of the stack, so it has to be pushed first and stay
  // there until the write is done.
  v->Push(clo);
  std::string bytes;
  EXPECT_EQ(WriteTop(v, bytes), ok);
  if (!ok) {
    // The writer must give the same reason as the verifier, not merely fail.
    EXPECT_NE(vm.LastError().find(c.error), std::string::npos) << vm.LastError();
  }
  // Removes the original closure, so that what ReadBytes pushes below is the copy made from the
  // stream.
  sq_pop(v, 1);
  if (ok) {
    EXPECT_TRUE(ReadBytes(v, bytes)) << vm.LastError();
    sq_pop(v, 1);
  }
}

// Test names may hold only letters, digits and underscores, so "stack too big" becomes
// "stack_too_big". Names must also be unique: two cases that differ only in punctuation would
// clash.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string n = info.param.name;
  for (char& ch : n)
    if (!isalnum((unsigned char)ch)) ch = '_';
  return n;
}

// Registers one test per entry of kCases, so a failing case is reported by name and can be run
// alone.
INSTANTIATE_TEST_SUITE_P(Cases, Verifier, ::testing::ValuesIn(kCases), CaseName);

// The code after a conditional jump's target is checked too: there register 1 holds no
// array, so the APPEND is refused whichever way the test goes.
TEST(VerifierJumps, EveryConditionalJumpIsFollowedBothWays) {
  ScriptVM vm;
  HSQUIRRELVM v = vm.vm();
  struct Jump { const char* name; I insn; };
  // Each jump sits at instruction 1 with offset 2, so it lands on 1 + 1 + 2 = 4. The other
  // operands name registers to test or compare, and the outcome must not matter to the verifier.
  const Jump jumps[] = {
      {"JZ", I(OP_JZ, 2, 2)},          {"JNZ", I(OP_JNZ, 2, 2)},
      {"JLT", I(OP_JLT, 0, 2, 2, 3)},  {"JLE", I(OP_JLE, 0, 2, 2, 3)},
      {"JGT", I(OP_JGT, 0, 2, 2, 3)},  {"JGE", I(OP_JGE, 0, 2, 2, 3)},
      {"JEQ", I(OP_JEQ, 0, 2, 2, 3)},  {"JNE", I(OP_JNE, 0, 2, 2, 3)},
  };
  for (const Jump& j : jumps) {
    // On the path that falls through, register 1 still holds the new array, so the APPEND at 2 is
    // valid and the RETURN at 3 ends it. The second half can be reached only by the jump.
    Built b = Make(v, {I(OP_NEWARRAY, 1, 0), j.insn, I(OP_APPEND, 1, 2), I(OP_RETURN, SQ_NOTARGET),
                       I(OP_LOADINT, 1, 5), I(OP_APPEND, 1, 2), I(OP_RETURN, SQ_NOTARGET)});
    // (the jump lands on the LOADINT)
    std::string err;
    EXPECT_FALSE(SQ_VerifyProto(b.p(), 0, err)) << j.name;
    // The index matters: 5 is the APPEND behind the jump, whereas an error at 2 would mean that
    // the valid path was refused.
    EXPECT_NE(err.find("APPEND at instruction 5"), std::string::npos) << j.name << ": " << err;
  }
}

TEST(StreamLimits, WriterRefusesFunctionsTheReaderWouldRefuse) {
  ScriptVM vm;
  HSQUIRRELVM v = vm.vm();
  Built b = Make(v, {I(OP_RETURN, SQ_NOTARGET)});
  // One literal more than the limit. The closure pushed next refers to this same prototype, so the
  // later resize changes what the writer sees without another push.
  b.p()->_literals.resize(kStreamMaxItems + 1);
  v->Push(SQObjectPtr(SQClosure::Create(v->_sharedstate, b.p(), SQObjectPtr())));
  std::string bytes;
  EXPECT_FALSE(WriteTop(v, bytes));
  EXPECT_NE(vm.LastError().find("function too large"), std::string::npos) << vm.LastError();
  // Exactly the limit is still allowed, on the writing side and on the reading side; this pins the
  // boundary from both directions.
  b.p()->_literals.resize(kStreamMaxItems);
  EXPECT_TRUE(WriteTop(v, bytes)) << vm.LastError();
  EXPECT_TRUE(ReadBytes(v, bytes)) << vm.LastError();
}

}  // namespace
