// Closures written and read back behave, print and report positions like the originals.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "script_vm.h"
#include "stream_util.h"

namespace fs = std::filesystem;

namespace {

// Directory iteration has no fixed order, so the sort gives the scripts the same order in each
// run.
std::vector<std::string> ConformanceScripts() {
  std::vector<std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(SQSER_CONFORMANCE_DIR))
    if (e.is_regular_file() && e.path().extension() == ".nut") files.push_back(e.path().string());
  std::sort(files.begin(), files.end());
  return files;
}

// Binary mode keeps line endings as they are on disk. A file that cannot be opened yields an empty
// string.
std::string ReadText(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Compiles source in vm, replaces the closure by the one read back from its stream.
void ReplaceByRoundTrip(ScriptVM& vm, std::string* stream = nullptr) {
  std::string bytes, again;
  // Writing leaves the closure on the stack, so it is popped before the read pushes its
  // replacement. The stack height is the same afterwards, and callers go on as if nothing had been
  // exchanged.
  ASSERT_TRUE(WriteTop(vm.vm(), bytes)) << vm.LastError();
  sq_pop(vm.vm(), 1);
  size_t consumed = 0;
  ASSERT_TRUE(ReadBytes(vm.vm(), bytes, &consumed)) << vm.LastError();
  // The reader has to stop exactly at the end of its stream; StreamsFollowEachOtherInOneSource
  // depends on that.
  EXPECT_EQ(consumed, bytes.size());
  // A second write also finds parts that were lost or changed in reading but do not show when the
  // closure runs.
  ASSERT_TRUE(WriteTop(vm.vm(), again));
  EXPECT_EQ(again, bytes) << "writing the closure read back gives other bytes";
  if (stream) *stream = bytes;
}

class ConformanceRoundTrip : public ::testing::TestWithParam<std::string> {};

// Each script runs in two separate VMs, so globals and output of the direct run cannot reach the
// streamed one. Both compile under the same short name, because that name appears in the call
// stacks compared at the end.
TEST_P(ConformanceRoundTrip, PrintsAndFailsLikeTheSource) {
  const std::string path = GetParam();
  const std::string source = ReadText(path);
  const std::string name = fs::path(path).filename().string();
  ScriptVM direct;
  ASSERT_TRUE(direct.Compile(source, name.c_str())) << direct.err;
  // Not asserted to be true: scripts that end in an error belong to the comparison too, and the
  // streamed run must then fail as well.
  bool directok = direct.CallTop();

  ScriptVM streamed;
  ASSERT_TRUE(streamed.Compile(source, name.c_str()));
  ReplaceByRoundTrip(streamed);
  EXPECT_EQ(streamed.CallTop(), directok);
  EXPECT_EQ(streamed.out, direct.out);
  EXPECT_EQ(streamed.err, direct.err);  // error messages with call stacks, lines and locals
}

// Test names may hold only letters, digits and underscores. The path relative to the script
// directory is used so that equal file names in different folders stay distinct:
// classes/class_inherit.nut becomes classes_class_inherit.
std::string TestName(const ::testing::TestParamInfo<std::string>& info) {
  std::string rel = fs::relative(info.param, SQSER_CONFORMANCE_DIR).replace_extension().string();
  for (char& c : rel)
    if (!isalnum((unsigned char)c)) c = '_';
  return rel;
}

INSTANTIATE_TEST_SUITE_P(Scripts, ConformanceRoundTrip, ::testing::ValuesIn(ConformanceScripts()), TestName);

// ---------- positions ----------

std::string g_probe;

// Records every frame (function, source, line) and its local names.
SQInteger Probe(HSQUIRRELVM v) {
  SQStackInfos si;
  // Level 0 is Probe itself, so the walk starts with its caller and goes outwards until
  // sq_stackinfos fails past the outermost frame.
  for (SQInteger level = 1; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {
    g_probe += std::string(si.funcname) + " " + si.source + ":" + std::to_string(si.line) + " [";
    for (SQUnsignedInteger k = 0;; k++) {
      // A found local is also pushed as a value. Only its name is recorded, so the value is popped
      // again; otherwise the stack would grow with each local.
      const SQChar* local = sq_getlocal(v, (SQUnsignedInteger)level, k);
      if (!local) break;
      g_probe += std::string(local) + " ";
      sq_pop(v, 1);
    }
    g_probe += "]\n";
  }
  return 0;
}

const char* kPositionScript =
    "function inner(a) {\n"
    "  local b = a * 2;\n"
    "  probe();\n"
    "  return b;\n"
    "}\n"
    "function outer() {\n"
    "  local x = 5;\n"
    "  return inner(x) + 1;\n"
    "}\n"
    "local g = function() {\n"
    "  local y = 1;\n"
    "  local r = outer(); return r;\n"
    "}\n"
    "g();\n"
    "outer(\n"
    "  );\n"
    "inner(1, 2);\n";

// Runs the position script in a new VM and returns the frames Probe recorded, with the error text
// in err. Both runs share g_probe, so it is cleared before each.
std::string ProbeRun(bool roundtrip, std::string& err) {
  ScriptVM vm;
  sq_pushroottable(vm.vm());
  sq_pushstring(vm.vm(), "probe", -1);
  sq_newclosure(vm.vm(), Probe, 0);
  // At this point the root table is at -3, the name at -2 and the native closure at -1. The call
  // takes off the name and the closure, and the pop after it removes the table.
  sq_newslot(vm.vm(), -3, SQFalse);
  sq_pop(vm.vm(), 1);
  g_probe.clear();
  EXPECT_TRUE(vm.Compile(kPositionScript, "positions.nut"));
  if (roundtrip) ReplaceByRoundTrip(vm);
  EXPECT_FALSE(vm.CallTop());  // the last call has too many arguments
  err = vm.err;
  return g_probe;
}

TEST(SerializePositions, StackInfosLocalsAndErrorsMatchTheSource) {
  std::string direrr, rterr;
  const std::string direct = ProbeRun(false, direrr);
  const std::string streamed = ProbeRun(true, rterr);
  EXPECT_EQ(streamed, direct);
  EXPECT_EQ(rterr, direrr);
  // the positions themselves, not only their agreement
  EXPECT_NE(streamed.find("inner positions.nut:3 [this a b ]"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("outer positions.nut:8 [this x ]"), std::string::npos) << streamed;
  EXPECT_NE(streamed.find("main positions.nut:14"), std::string::npos) << streamed;
  // The function expression held by g is reported as unknown. The searched text ends after y, so
  // it leaves open whether r is already listed while its initializer runs.
  EXPECT_NE(streamed.find("unknown positions.nut:12 [this y "), std::string::npos) << streamed;
  EXPECT_NE(rterr.find("wrong number of parameters"), std::string::npos) << rterr;
}

// ---------- closures other than a script's main function ----------

class SerializeClosure : public ::testing::Test {
 protected:
  // Each test gets its own fixture object and so a new VM with an empty root table apart from the
  // libraries.
  ScriptVM vm;
  // Runs source and leaves the closure it returns on the stack.
  void Returned(const char* source) {
    ASSERT_TRUE(vm.Compile(source, "made.nut")) << vm.err;
    sq_pushroottable(vm.vm());
    ASSERT_TRUE(SQ_SUCCEEDED(sq_call(vm.vm(), 1, SQTrue, SQTrue))) << vm.err;
    // sq_call leaves the called main closure below its result; removing it puts the returned value
    // alone on top, where WriteTop expects it.
    sq_remove(vm.vm(), -2);
  }
  // Stores the closure on top of the stack as a global and runs source.
  void RunWithGlobal(const char* name, const char* source) {
    sq_pushroottable(vm.vm());
    sq_pushstring(vm.vm(), name, -1);
    // With the root table and the name pushed, the closure is at -3. A copy goes into the new
    // slot, and the final pop of two removes the table and the original.
    sq_push(vm.vm(), -3);
    sq_newslot(vm.vm(), -3, SQFalse);
    sq_pop(vm.vm(), 2);
    ASSERT_TRUE(vm.Compile(source, "use.nut"));
    EXPECT_TRUE(vm.CallTop()) << vm.err;
  }
};

// Covers defaults of type integer, string, float, null and bool. f(1) adds 1 + 10 to 11, then
// appends x, 2.5, true for e == null and true for f. The second call replaces all defaults: 1 + 2
// gives 3, followed by y, 0.5, false and false.
TEST_F(SerializeClosure, DefaultParametersTravelWithTheClosure) {
  Returned("return function(a, b = 10, c = \"x\", d = 2.5, e = null, f = true) { return a + b + c + d + (e == null) + f; }");
  ReplaceByRoundTrip(vm);
  RunWithGlobal("f", "print(f(1) + \"|\" + f(1, 2, \"y\", 0.5, 7, false));");
  EXPECT_EQ(vm.out, "11x2.5truetrue|3y0.5falsefalse");
}

// g(3, 0, 0) has two extra arguments, so vargv.len() is 2 and the loop yields 0 + 2, 1 + 2 and 2 +
// 2. Losing either flag would change this output.
TEST_F(SerializeClosure, GeneratorsAndVarargsKeepTheirFlags) {
  Returned("return function(n, ...) { for (local i = 0; i < n; i++) yield i + vargv.len(); }");
  ReplaceByRoundTrip(vm);
  RunWithGlobal("g", "foreach (v in g(3, 0, 0)) print(v + \",\");");
  EXPECT_EQ(vm.out, "2,3,4,");
}

// The written function has no free variables itself; only its nested function captures k, from the
// frame of the call. f(1) starts k at 1, add(2) makes it 3 and add(3) returns 6.
TEST_F(SerializeClosure, NestedClosuresCaptureTheirOwnOuters) {
  Returned("return function(n) { local k = n; local add = function(x) { k += x; return k; }; add(2); return add(3); }");
  ReplaceByRoundTrip(vm);
  RunWithGlobal("f", "print(f(1));");
  EXPECT_EQ(vm.out, "6");
}

size_t g_writes = 0;
// Claims to have taken all bytes, so a refusal can only come from the writer itself.
SQInteger CountingWriter(SQUserPointer, SQUserPointer, SQInteger n) {
  g_writes++;
  return n;
}

// The refusal must come before the first callback, so that no partial stream reaches the
// destination. The last two cases leave an integer and a native closure on the stack instead of a
// script closure.
TEST_F(SerializeClosure, RefusedClosuresWriteNothing) {
  struct Case {
    const char* source;
    const char* error;
  } cases[] = {
      {"local k = 1; return function() { return k; }", "closures with free variables cannot be written"},
      {"return function(a = {}) { return a; }", "default value of type table"},
      {"return 5", "only script closures can be written"},
      {"return print", "only script closures can be written"},
  };
  for (const Case& c : cases) {
    Returned(c.source);
    g_writes = 0;
    EXPECT_EQ(sq_writeclosure(vm.vm(), CountingWriter, nullptr), SQ_ERROR) << c.source;
    EXPECT_EQ(g_writes, 0u) << c.source;
    EXPECT_NE(vm.LastError().find(c.error), std::string::npos) << c.source << ": " << vm.LastError();
    // Keeps the stack level from case to case; a value left here would also spoil the empty-stack
    // check after the loop.
    sq_pop(vm.vm(), 1);
  }
  EXPECT_EQ(sq_writeclosure(vm.vm(), CountingWriter, nullptr), SQ_ERROR);  // empty stack
}

SQInteger FailingWriter(SQUserPointer, SQUserPointer, SQInteger) { return 0; }
// Takes at most three bytes and reports how many, so the writer has to offer the rest again: 8
// bytes need calls taking 3, 3 and 2.
SQInteger ThreeBytesWriter(SQUserPointer up, SQUserPointer p, SQInteger n) {
  SQInteger k = n < 3 ? n : 3;
  ((std::string*)up)->append((const char*)p, (size_t)k);
  return k;
}

TEST_F(SerializeClosure, CallbacksMayMoveFewBytesButNotNone) {
  ASSERT_TRUE(vm.Compile("local s = \"some text\"; return s.len();", "cb.nut"));
  std::string whole, pieces;
  ASSERT_TRUE(WriteTop(vm.vm(), whole));
  ASSERT_EQ(sq_writeclosure(vm.vm(), ThreeBytesWriter, &pieces), SQ_OK);
  EXPECT_EQ(pieces, whole);
  EXPECT_EQ(sq_writeclosure(vm.vm(), FailingWriter, nullptr), SQ_ERROR);
  EXPECT_NE(vm.LastError().find("write function failed"), std::string::npos);

  StreamSource src;
  src.bytes = whole;
  src.chunk = 1;
  SQInteger top = sq_gettop(vm.vm());
  ASSERT_TRUE(ReadFrom(vm.vm(), src)) << vm.LastError();
  EXPECT_EQ(src.pos, whole.size());
  // With a chunk of 1 each callback moves at most one byte, so there must be at least as many
  // calls as bytes.
  EXPECT_GT(src.calls, whole.size() - 1);
  EXPECT_EQ(sq_gettop(vm.vm()), top + 1);
  std::string again;
  ASSERT_TRUE(WriteTop(vm.vm(), again));
  EXPECT_EQ(again, whole);
}

TEST_F(SerializeClosure, StreamsFollowEachOtherInOneSource) {
  ASSERT_TRUE(vm.Compile("print(\"first\");", "a.nut"));
  std::string a, b;
  ASSERT_TRUE(WriteTop(vm.vm(), a));
  ASSERT_TRUE(vm.Compile("print(\"second\");", "b.nut"));
  ASSERT_TRUE(WriteTop(vm.vm(), b));
  sq_pop(vm.vm(), 2);
  StreamSource src;
  // src.pos carries over between the two reads, so the second starts where the first stopped. A
  // reader that fetched ahead would swallow the start of b.
  src.bytes = a + b;
  ASSERT_TRUE(ReadFrom(vm.vm(), src));
  EXPECT_EQ(src.pos, a.size());
  ASSERT_TRUE(ReadFrom(vm.vm(), src));
  EXPECT_EQ(src.pos, a.size() + b.size());
  // The closure read last is on top and runs first, hence "secondfirst".
  EXPECT_TRUE(vm.CallTop());
  EXPECT_TRUE(vm.CallTop());
  EXPECT_EQ(vm.out, "secondfirst");
}

}  // namespace
