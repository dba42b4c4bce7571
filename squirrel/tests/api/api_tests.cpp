// The embedding API as the engine uses it: classes and instances owned by native code,
// native closures, calls and errors, iteration, threads.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "squirrel.h"

namespace {

// Text accumulates over all the Run calls of one test, so a later expectation includes earlier
// output: "42 42" becomes "42 42 not a Base" after a second script. SetUp empties it, and tests
// that want a fresh start clear it themselves.
std::string g_out;
std::string g_err;

// One call can deliver at most 4095 characters: vsnprintf cuts off the rest and still terminates
// the buffer.
void CapturePrint(HSQUIRRELVM, const SQChar* fmt, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  g_out += buf;
}

void CaptureError(HSQUIRRELVM, const SQChar* fmt, ...) {
  char buf[4096];
  va_list ap;
  va_start(ap, fmt);
  vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  g_err += buf;
}

// Each test gets a VM of its own, but the capture strings and counters are globals that outlive
// it. SetUp resets only the two capture strings; a test that uses the other globals has to reset
// them itself.
class Api : public ::testing::Test {
 protected:
  HSQUIRRELVM v = nullptr;
  void SetUp() override {
    g_out.clear();
    g_err.clear();
    v = sq_open(1024);
    sq_setprintfunc(v, CapturePrint, CaptureError);
  }
  void TearDown() override {
    // Tests that close the VM themselves set v to nullptr, which keeps it from being closed a
    // second time here.
    if (v) sq_close(v);
  }
  // Compiles and runs src with the root table as this; false on any error.
  bool Run(const char* src, bool raise = true) {
    SQInteger top = sq_gettop(v);
    if (SQ_FAILED(sq_compilebuffer(v, src, -1, "test.nut", raise ? SQTrue : SQFalse))) return false;
    // The root table is the single argument counted by the 1 in sq_call below: 'this' is always
    // part of the argument count.
    sq_pushroottable(v);
    bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, raise ? SQTrue : SQFalse));
    // sq_call leaves the closure on the stack, so the old top is restored whether the call
    // succeeded or not. The last error is kept apart from the stack and can still be read
    // afterwards with LastError.
    sq_settop(v, top);
    return ok;
  }
  // Copies the text into a std::string before popping, because the pointer from sq_getstring
  // belongs to the VM's string. An error value of another type shows up as "<not a string>", so it
  // cannot pass for an empty message.
  std::string LastError() {
    sq_getlasterror(v);
    const SQChar* s = "";
    std::string r = SQ_SUCCEEDED(sq_getstring(v, -1, &s)) ? s : "<not a string>";
    sq_poptop(v);
    return r;
  }
  // Binds f to a root table slot and also sets its name, which is what stack infos report. nparams
  // counts 'this': 3 means exactly two script arguments, -3 means at least two. With the defaults
  // no check is installed and f receives whatever the script passes.
  void RegisterGlobal(const char* name, SQFUNCTION f, SQInteger nparams = 0, const char* mask = nullptr) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    sq_setnativeclosurename(v, -1, name);
    if (nparams || mask) sq_setparamscheck(v, nparams, mask);
    // The stack holds table, name, closure, so the table is at -3. sq_newslot pops the name and
    // the closure and leaves the table for sq_poptop.
    sq_newslot(v, -3, SQFalse);
    sq_poptop(v);
  }
};

// ---------- classes, type tags, instances, release hooks ----------
int g_tagA, g_tagB;
// Shared by both release hooks. Tests set it to 0 after DefineClasses and then compare exact
// counts.
int g_released = 0;
SQInteger g_released_size = -1;

// Frees the int that NativeCtor allocated, so it may only be attached to instances whose user
// pointer came from there.
SQInteger CountingHook(SQUserPointer p, SQInteger size) {
  g_released++;
  g_released_size = size;
  delete static_cast<int*>(p);
  return 0;
}

// For instances whose buffer came from sq_setclassudsize. The VM owns that memory, so the hook
// only counts and must not delete the pointer.
SQInteger CountingUdHook(SQUserPointer, SQInteger size) {
  g_released++;
  g_released_size = size;
  return 0;
}

// Index 1 is 'this', the new instance. It takes ownership of the int, and the hook set next to it
// is what frees it. Derived defines no constructor and inherits this one, which is why d.value()
// also gives 42.
SQInteger NativeCtor(HSQUIRRELVM v) {
  sq_setinstanceup(v, 1, new int(42));
  sq_setreleasehook(v, 1, CountingHook);
  return 0;
}

// The type tag makes the cast below valid: only an instance whose class or one of its base classes
// carries tag A gets past it. Other values of 'this', such as a table, end in a script error.
// Returning 1 tells the VM that the value on top is the result.
SQInteger NativeGetValue(HSQUIRRELVM v) {
  SQUserPointer p = nullptr;
  if (SQ_FAILED(sq_getinstanceup(v, 1, &p, &g_tagA))) return sq_throwerror(v, "not a Base");
  sq_pushinteger(v, *static_cast<int*>(p));
  return 1;
}

// Base (tag A, native constructor and method) and Derived (tag B) in the root table.
void DefineClasses(HSQUIRRELVM v) {
  sq_pushroottable(v);
  sq_pushstring(v, "Base", -1);
  sq_newclass(v, SQFalse);
  sq_settypetag(v, -1, &g_tagA);
  sq_pushstring(v, "constructor", -1);
  sq_newclosure(v, NativeCtor, 0);
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "value", -1);
  sq_newclosure(v, NativeGetValue, 0);
  sq_setnativeclosurename(v, -1, "value");
  sq_newslot(v, -3, SQFalse);
  // The previous sq_newslot filled a member of the class; this one has root table, "Base", class
  // on the stack and stores the finished class itself as a global.
  sq_newslot(v, -3, SQFalse);
  sq_pushstring(v, "Derived", -1);
  sq_pushstring(v, "Base", -1);
  // The stack is root table, "Derived", "Base", so -3 is the root table. sq_get replaces the key
  // "Base" with the class, which sq_newclass with SQTrue then takes off the stack as the base,
  // leaving the new class above its name.
  sq_get(v, -3);
  sq_newclass(v, SQTrue);
  sq_settypetag(v, -1, &g_tagB);
  sq_newslot(v, -3, SQFalse);
  sq_poptop(v);
}

TEST_F(Api, TypeTagsAreCheckedAlongTheBaseClasses) {
  DefineClasses(v);
  g_released = 0;
  ASSERT_TRUE(Run("::b <- Base(); ::d <- Derived(); print(b.value() + \" \" + d.value());"));
  EXPECT_EQ(g_out, "42 42");
  sq_pushroottable(v);
  sq_pushstring(v, "d", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQUserPointer p = nullptr;
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &p, &g_tagB)));
  EXPECT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &p, &g_tagA)));  // base tag accepted
  sq_poptop(v);
  sq_pushstring(v, "b", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  EXPECT_TRUE(SQ_FAILED(sq_getinstanceup(v, -1, &p, &g_tagB)));  // derived tag refused
  SQUserPointer tag = nullptr;
  // Pushes the class of the instance, so that the tag is read from the class and not from the
  // instance.
  sq_getclass(v, -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_gettypetag(v, -1, &tag)));
  EXPECT_EQ(tag, &g_tagA);
  sq_settop(v, 0);
  // a method called on a table as 'this' fails the tag check with a catchable error
  ASSERT_TRUE(Run("try { Base.value.call({}); } catch (e) print(\" \" + e);"));
  EXPECT_EQ(g_out, "42 42 not a Base");
}

TEST_F(Api, ReleaseHookRunsOnceAtTheLastRelease) {
  DefineClasses(v);
  g_released = 0;
  // Setting a to null releases nothing, as b still refers to the instance. The hook runs when the
  // chunk's locals go away, so the count is 1 by the time Run returns.
  ASSERT_TRUE(Run("local a = Base(); local b = a; a = null; ::count1 <- 0;"));
  EXPECT_EQ(g_released, 1);
  ASSERT_TRUE(Run("::keep <- Base(); local t = [keep, keep]; t = null;"));
  EXPECT_EQ(g_released, 1);  // still referenced by the root table
  ASSERT_TRUE(Run("delete ::keep;"));
  EXPECT_EQ(g_released, 2);
  // an instance in a reference cycle goes with the cycle collector
  ASSERT_TRUE(Run("local t = {}; t.me <- t; t.obj <- Base(); t = null;"));
  // The table refers to itself, so dropping t does not bring its count to zero, and the Base it
  // holds stays alive with it until the collector breaks the cycle.
  EXPECT_EQ(g_released, 2);
  sq_collectgarbage(v);
  EXPECT_EQ(g_released, 3);
}

TEST_F(Api, CloseRunsEveryRemainingReleaseHook) {
  DefineClasses(v);
  g_released = 0;
  // Four instances: one in a, one inside the self-referencing table cyc, and two in arr. Closing
  // has to reach the one in the cycle as well, where reference counts alone would not.
  ASSERT_TRUE(Run("::a <- Base(); ::cyc <- {}; cyc.self <- cyc; cyc.o <- Base(); ::arr <- [Base(), Base()];"));
  EXPECT_EQ(g_released, 0);
  sq_close(v);
  // Keeps TearDown from closing the VM again.
  v = nullptr;
  EXPECT_EQ(g_released, 4);
}

TEST_F(Api, ClassUserDataSizeGivesEachInstanceABuffer) {
  sq_pushroottable(v);
  sq_pushstring(v, "Blob", -1);
  sq_newclass(v, SQFalse);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_setclassudsize(v, -1, 24)));
  EXPECT_EQ(sq_getsize(v, -1), 24);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_createinstance(v, -1)));
  SQUserPointer p = nullptr;
  // A null type tag asks for no tag check; this class has none set.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getinstanceup(v, -1, &p, nullptr)));
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 24; i++) EXPECT_EQ(static_cast<unsigned char*>(p)[i], 0);
  static_cast<unsigned char*>(p)[23] = 7;  // the whole block is writable
  EXPECT_EQ(sq_getsize(v, -1), 24);
  g_released = 0;
  g_released_size = -1;
  sq_setreleasehook(v, -1, CountingUdHook);
  // The stack holds the only reference to the instance, so popping it runs the hook at once. The
  // size handed to the hook is the 24 set on the class.
  sq_poptop(v);
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(g_released_size, 24);
  sq_settop(v, 0);
}

// ---------- native closures, names, param checks ----------
SQInteger NativeFail(HSQUIRRELVM v) { return sq_throwerror(v, "native failure"); }

// Walks the call stack from level 0, this native itself, outwards until sq_stackinfos fails past
// the last frame. Native frames report the source "NATIVE" and line -1.
SQInteger NativeStack(HSQUIRRELVM v) {
  SQStackInfos si;
  std::string out;
  for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++) {
    out += std::string(si.funcname) + "@" + si.source + ":" + std::to_string(si.line) + " ";
  }
  sq_pushstring(v, out.c_str(), -1);
  return 1;
}

// Script arguments start at index 2, after 'this'. The results of sq_getinteger are not looked at,
// so the function relies on the ".nn" mask it is registered with to let only numbers in. A float
// is truncated: add(1, 2.5) gives 1 + 2 = 3.
SQInteger NativeAdd(HSQUIRRELVM v) {
  SQInteger a, b;
  sq_getinteger(v, 2, &a);
  sq_getinteger(v, 3, &b);
  sq_pushinteger(v, a + b);
  return 1;
}

TEST_F(Api, NativeFramesCarryTheirNameInStackInfos) {
  RegisterGlobal("where", NativeStack);
  ASSERT_TRUE(Run("function outer() {\n  return where();\n}\nprint(outer());"));
  EXPECT_EQ(g_out, "where@NATIVE:-1 outer@test.nut:2 main@test.nut:4 ");
}

TEST_F(Api, ErrorsOfNativesAreCatchableAndNamed) {
  RegisterGlobal("fail", NativeFail);
  ASSERT_TRUE(Run("try { fail(); } catch (e) print(e);"));
  EXPECT_EQ(g_out, "native failure");
  // With raise off, the error still fails the call and stays readable as the last error.
  EXPECT_FALSE(Run("fail();", false));
  EXPECT_EQ(LastError(), "native failure");
}

std::string g_where;

SQInteger WhereErrorHandler(HSQUIRRELVM v) {
  // level 0 is this handler; the frames below it show where the error happened
  SQStackInfos si;
  // Starts afresh on each call, so g_where describes the latest error only.
  g_where.clear();
  for (SQInteger level = 0; SQ_SUCCEEDED(sq_stackinfos(v, level, &si)); level++)
    g_where += std::string(si.funcname) + ":" + std::to_string(si.line) + " ";
  return 0;
}

TEST_F(Api, ErrorHandlerSeesThePositionOfTheFailingCall) {
  RegisterGlobal("fail", NativeFail);
  sq_newclosure(v, WhereErrorHandler, 0);
  sq_setnativeclosurename(v, -1, "handler");
  sq_seterrorhandler(v);
  EXPECT_FALSE(Run("function caller() {\n  local x = 1;\n  fail();\n}\ncaller();"));
  // The native "fail" has no entry of its own: its frame is already gone when the handler runs.
  // What remains is the line in caller that called it, 3, and the line in main that called caller,
  // 5.
  EXPECT_EQ(g_where, "handler:-1 caller:3 main:5 ");
  EXPECT_EQ(LastError(), "native failure");
}

TEST_F(Api, ParamsCheckRejectsCountAndTypes) {
  // The 3 counts 'this'. In the mask, '.' accepts any 'this' and each 'n' an integer or float.
  // add(1) arrives as two parameters and add(1, 2, 3) as four, so both fail on the count. Messages
  // number parameters from 'this' as 0, so "x" is parameter 1.
  RegisterGlobal("add", NativeAdd, 3, ".nn");
  ASSERT_TRUE(Run(
      "print(add(1, 2.5) + \";\");"
      "try { add(1); } catch (e) print(e + \";\");"
      "try { add(1, 2, 3); } catch (e) print(e + \";\");"
      "try { add(\"x\", 2); } catch (e) print(e + \";\");"));
  EXPECT_EQ(g_out,
            "3;wrong number of parameters;wrong number of parameters;"
            "parameter 1 has an invalid type 'string' ; expected: 'integer|float';");
  g_out.clear();
  // At least three parameters, and a mask that covers only 'this'. atleast.call(5, 1, 2) has
  // enough of them but an integer as 'this'; atleast(1) has a table as 'this' but only two
  // parameters.
  RegisterGlobal("atleast", NativeAdd, -3, "t|a");
  ASSERT_TRUE(Run("try { atleast.call(5, 1, 2); } catch (e) print(e + \";\"); try { atleast(1); } catch (e) print(e);"));
  EXPECT_EQ(g_out, "parameter 0 has an invalid type 'integer' ; expected: 'table|array';wrong number of parameters");
}

// ---------- calls and error handlers ----------
std::vector<std::string> g_handled;

// Index 1 is 'this' and index 2 the error value. Values other than strings are recorded too, so
// the size of g_handled equals the number of handler calls.
SQInteger RecordingErrorHandler(HSQUIRRELVM v) {
  const SQChar* s = "";
  if (SQ_SUCCEEDED(sq_getstring(v, 2, &s))) g_handled.push_back(s);
  else g_handled.push_back("<non-string>");
  return 0;
}

TEST_F(Api, CallRaisesToTheErrorHandlerOnlyWhenAsked) {
  g_handled.clear();
  sq_newclosure(v, RecordingErrorHandler, 0);
  sq_seterrorhandler(v);
  ASSERT_TRUE(Run("function boom() { throw \"bang\"; } function ok(a) { return a * 2; }"));
  sq_pushroottable(v);
  sq_pushstring(v, "ok", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  sq_pushinteger(v, 21);
  // The 2 counts the root table as 'this' and the argument 21.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQTrue)));
  SQInteger r = 0;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(v, -1, &r)));
  EXPECT_EQ(r, 42);
  // Drops the closure and the result but keeps the root table at index 1, where the next sq_get
  // expects it right below the key.
  sq_settop(v, 1);
  sq_pushstring(v, "boom", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushroottable(v);
  EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse)));
  EXPECT_TRUE(g_handled.empty());
  EXPECT_EQ(LastError(), "bang");
  // The failed call took its argument but left boom on the stack, so pushing 'this' again is
  // enough to call it a second time, now with raising on.
  sq_pushroottable(v);
  EXPECT_TRUE(SQ_FAILED(sq_call(v, 1, SQFalse, SQTrue)));
  ASSERT_EQ(g_handled.size(), 1u);
  EXPECT_EQ(g_handled[0], "bang");
  sq_settop(v, 0);
  // caught inside the script: the handler is not involved
  ASSERT_TRUE(Run("try { boom(); } catch (e) {}"));
  EXPECT_EQ(g_handled.size(), 1u);
}

// Holds std::string copies, so an entry stays valid after the compiler's callback has returned.
struct CompileError {
  std::string desc, source;
  SQInteger line, column;
};
std::vector<CompileError> g_compile_errors;

void RecordCompileError(HSQUIRRELVM, const SQChar* desc, const SQChar* source, SQInteger line, SQInteger column) {
  g_compile_errors.push_back({desc, source, line, column});
}

TEST_F(Api, CompileErrorHandlerGetsPosition) {
  g_compile_errors.clear();
  sq_setcompilererrorhandler(v, RecordCompileError);
  const char* src = "local a = 1;\nlocal b = (a + ;\n";
  EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, src, -1, "broken.nut", SQTrue)));
  ASSERT_EQ(g_compile_errors.size(), 1u);
  EXPECT_EQ(g_compile_errors[0].desc, "expression expected");
  EXPECT_EQ(g_compile_errors[0].source, "broken.nut");
  EXPECT_EQ(g_compile_errors[0].line, 2);
  // Columns count from 1. In "local b = (a + ;" the semicolon, found where an operand was due, is
  // character 16.
  EXPECT_EQ(g_compile_errors[0].column, 16);
  EXPECT_EQ(LastError(), "expression expected");
  // without raiseerror the handler stays silent
  EXPECT_TRUE(SQ_FAILED(sq_compilebuffer(v, src, -1, "broken.nut", SQFalse)));
  EXPECT_EQ(g_compile_errors.size(), 1u);
}

struct ReaderState {
  const char* text;
  size_t pos;
};
// Returns 0 at the end of the text without moving on, so further calls keep returning 0 and never
// read past the terminator. The cast keeps bytes above 127 from turning negative.
SQInteger ReadChar(SQUserPointer up) {
  ReaderState* r = static_cast<ReaderState*>(up);
  return r->text[r->pos] ? (unsigned char)r->text[r->pos++] : 0;
}

TEST_F(Api, CompileWithReaderCallback) {
  ReaderState r{"return 6 * 7;", 0};
  ASSERT_TRUE(SQ_SUCCEEDED(sq_compile(v, ReadChar, &r, "reader", SQTrue)));
  sq_pushroottable(v);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQTrue)));
  SQInteger n = 0;
  sq_getinteger(v, -1, &n);
  EXPECT_EQ(n, 42);
}

TEST_F(Api, PrintAndErrorFunctionsReceiveTheText) {
  ASSERT_TRUE(Run("print(\"a\" + 1); error(\"bad\\n\");"));
  EXPECT_EQ(g_out, "a1");
  EXPECT_EQ(g_err, "bad\n");
  // The getters hand back the two functions installed by SetUp.
  EXPECT_EQ(sq_getprintfunc(v), &CapturePrint);
  EXPECT_EQ(sq_geterrorfunc(v), &CaptureError);
}

TEST_F(Api, ThrowObjectKeepsAnyValue) {
  RegisterGlobal("throwtable", [](HSQUIRRELVM v) -> SQInteger {
    sq_newtable(v);
    sq_pushstring(v, "code", -1);
    sq_pushinteger(v, 7);
    sq_newslot(v, -3, SQFalse);
    // The table on top of the stack becomes the error value as it is, so the script's catch can
    // read its code field. The return value has to be passed on for the VM to see the failure.
    return sq_throwobject(v);
  });
  ASSERT_TRUE(Run("try { throwtable(); } catch (e) print(typeof e + \" \" + e.code);"));
  EXPECT_EQ(g_out, "table 7");
}

// ---------- objects ----------
TEST_F(Api, NextIteratesTablesAndArrays) {
  sq_newtable(v);
  for (int i = 0; i < 5; i++) {
    sq_pushinteger(v, i);
    sq_pushinteger(v, i * 10);
    sq_newslot(v, -3, SQFalse);
  }
  int sum = 0, count = 0;
  // A null on top of the container starts the iteration. Each sq_next updates this iterator in
  // place and pushes a key and a value above it.
  sq_pushnull(v);
  while (SQ_SUCCEEDED(sq_next(v, -2))) {
    SQInteger k, val;
    sq_getinteger(v, -2, &k);
    sq_getinteger(v, -1, &val);
    // Compares each value with its own key, since the order in which a table is walked is not
    // relied on; for the array below the order is part of the expectation.
    EXPECT_EQ(val, k * 10);
    sum += val;
    count++;
    // Removes key and value so that the iterator is on top again and the container back at -2 for
    // the next sq_next.
    sq_pop(v, 2);
  }
  // Removes the iterator and the table that remain after the loop.
  sq_pop(v, 2);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(sum, 100);
  sq_newarray(v, 0);
  for (int i = 0; i < 3; i++) {
    sq_pushinteger(v, i + 1);
    sq_arrayappend(v, -2);
  }
  std::string seen;
  sq_pushnull(v);
  while (SQ_SUCCEEDED(sq_next(v, -2))) {
    SQInteger k, val;
    sq_getinteger(v, -2, &k);
    sq_getinteger(v, -1, &val);
    seen += std::to_string(k) + "=" + std::to_string(val) + " ";
    sq_pop(v, 2);
  }
  EXPECT_EQ(seen, "0=1 1=2 2=3 ");
  sq_settop(v, 0);
}

// Room asked for up front changes nothing a script sees: sizes, contents, growth past the
// room, and hints that are negative or far too large.
TEST_F(Api, ContainersMadeWithRoomBehaveAsOthers) {
  const SQInteger rooms[] = {-5, 0, 1, 3, 8, 9, 100, SQInteger(1) << 30};
  for (SQInteger room : rooms) {
    SCOPED_TRACE(room);
    sq_newarrayex(v, room);
    EXPECT_EQ(sq_getsize(v, -1), 0);
    for (int i = 0; i < 20; i++) {
      sq_pushinteger(v, i * 3);
      ASSERT_TRUE(SQ_SUCCEEDED(sq_arrayappend(v, -2)));
    }
    sq_newtableex(v, room);
    EXPECT_EQ(sq_getsize(v, -1), 0);
    for (int i = 0; i < 20; i++) {
      sq_pushinteger(v, i);
      // With array, table and key on the stack, -3 is the array. All twenty slots share this one
      // array, not copies of it.
      sq_push(v, -3);  // the array as each value
      ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    }
    sq_pushroottable(v);
    sq_pushstring(v, "t", -1);
    sq_push(v, -3);
    sq_newslot(v, -3, SQFalse);
    sq_settop(v, 0);
    ASSERT_TRUE(Run("local s = 0; foreach (k, a in ::t) { s += k * a.len(); foreach (x in a) s += x; }"
                    "::t[3].push(1); print(::t.len() + \" \" + s + \" \" + ::t[19].len());"));
    // Each of the 20 entries adds k * 20, in all 190 * 20 = 3800, and the array's own sum 3 * 190
    // = 570, in all 11400; together 15200. The push through t[3] is visible through t[19] as
    // length 21 because the array is shared.
    EXPECT_EQ(g_out, "20 15200 21");
    g_out.clear();
  }
}

// sq_newslot on tables: new keys, keys already there, a null key, and a table whose delegate
// has _newslot (which sees the slot instead).
TEST_F(Api, NewSlotAddsReplacesAndHonoursTheDelegate) {
  ASSERT_TRUE(Run("::log <- []; ::d <- {}.setdelegate({ _newslot = function(k, v) { ::log.push(k + \"=\" + v); } });"));
  sq_newtable(v);
  // The second round meets keys that exist already and replaces their values: key 3 goes from 30
  // to 31, and the table still has 6 entries.
  for (int round = 0; round < 2; round++) {
    for (int i = 0; i < 6; i++) {
      sq_pushinteger(v, i);
      sq_pushinteger(v, i * 10 + round);
      ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
    }
  }
  // Each sq_newslot popped its key and value, so only the table is left, at index 1.
  EXPECT_EQ(sq_gettop(v), 1);
  sq_pushnull(v);
  sq_pushinteger(v, 1);
  EXPECT_TRUE(SQ_FAILED(sq_newslot(v, -3, SQFalse)));
  // Whatever the refused call left above the table is dropped, so the indexes below hold again.
  sq_settop(v, 1);
  sq_pushroottable(v);
  sq_pushstring(v, "d", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushstring(v, "k", -1);
  sq_pushinteger(v, 7);
  // The delegate's _newslot gets k and 7 and only logs them. The slot is not created, hence length
  // 0 for d and "k=7" in the log.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse)));
  sq_pop(v, 2);
  sq_pushroottable(v);
  sq_pushstring(v, "t", -1);
  // Index 1 is absolute: the table made at the start, wherever the top is now.
  sq_push(v, 1);
  sq_newslot(v, -3, SQFalse);
  sq_settop(v, 0);
  ASSERT_TRUE(Run("local s = \"\"; for (local i = 0; i < 6; i++) s += ::t[i] + \" \";"
                  "print(::t.len() + \": \" + s + ::d.len() + \" \" + ::log[0]);"));
  EXPECT_EQ(g_out, "6: 1 11 21 31 41 51 0 k=7");
}

TEST_F(Api, GetUsesMetamethodsRawGetDoesNot) {
  ASSERT_TRUE(Run("::t <- {}.setdelegate({ _get = function(k) { return \"meta:\" + k; }, inherited = 5 });"));
  sq_pushroottable(v);
  sq_pushstring(v, "t", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  sq_pushstring(v, "x", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  const SQChar* s = nullptr;
  sq_getstring(v, -1, &s);
  EXPECT_STREQ(s, "meta:x");
  sq_poptop(v);
  sq_pushstring(v, "inherited", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  SQInteger n = 0;
  sq_getinteger(v, -1, &n);
  // A slot found in the delegate wins over its _get, which would have given "meta:inherited".
  EXPECT_EQ(n, 5);
  sq_poptop(v);
  sq_pushstring(v, "x", -1);
  EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));
  sq_pushstring(v, "inherited", -1);
  EXPECT_TRUE(SQ_FAILED(sq_rawget(v, -2)));
  sq_settop(v, 0);
}

TEST_F(Api, RawObjectsSurviveWithAddRef) {
  HSQOBJECT obj;
  sq_resetobject(&obj);
  sq_newarray(v, 2);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstackobj(v, -1, &obj)));
  // Taken before the pop: the stack holds the only other reference, and without this one the array
  // would be freed there and obj left dangling.
  sq_addref(v, &obj);
  sq_poptop(v);
  EXPECT_EQ(sq_getrefcount(v, &obj), 1u);
  sq_pushobject(v, obj);
  EXPECT_EQ(sq_getsize(v, -1), 2);
  sq_poptop(v);
  // Gives back the one reference taken by sq_addref; true means that it was the last.
  EXPECT_TRUE(sq_release(v, &obj));
}

// ---------- threads ----------
SQInteger NativeSuspend(HSQUIRRELVM v) {
  // The result is a special code that must be returned to the VM unchanged. The value on top, the
  // argument of pause, becomes what the suspended call yields to its caller.
  return sq_suspendvm(v);
}

TEST_F(Api, ThreadSuspendedAndWokenFromNative) {
  RegisterGlobal("pause", NativeSuspend);
  ASSERT_TRUE(Run("function worker(n) { local got = pause(n * 2); print(\"got \" + got + \";\"); return got + 1; }"));
  // The new thread is also pushed onto the stack of v. That reference keeps t alive until the
  // final sq_settop, so v's stack must not be cleared earlier.
  HSQUIRRELVM t = sq_newthread(v, 256);
  sq_pushroottable(t);
  sq_pushstring(t, "worker", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(t, -2)));
  sq_pushroottable(t);
  sq_pushinteger(t, 5);
  // Suspending counts as success; only the VM state tells it from a normal return. The value on
  // top is then the argument of pause, 5 * 2 = 10.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_call(t, 2, SQTrue, SQTrue)));
  EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_SUSPENDED);
  SQInteger suspended = 0;
  sq_getinteger(t, -1, &suspended);
  EXPECT_EQ(suspended, 10);
  sq_poptop(t);
  sq_pushinteger(t, 99);
  // The first SQTrue makes the 99 on top the result of pause inside worker, the second asks for
  // worker's return value. So got is 99, the print follows, and 99 + 1 = 100 comes back.
  ASSERT_TRUE(SQ_SUCCEEDED(sq_wakeupvm(t, SQTrue, SQTrue, SQTrue, SQFalse)));
  SQInteger result = 0;
  sq_getinteger(t, -1, &result);
  EXPECT_EQ(result, 100);
  EXPECT_EQ(g_out, "got 99;");
  EXPECT_EQ(sq_getvmstate(t), SQ_VMSTATE_IDLE);
  // waking an idle thread is an error
  EXPECT_TRUE(SQ_FAILED(sq_wakeupvm(t, SQFalse, SQFalse, SQFalse, SQFalse)));
  sq_settop(v, 0);
}

// ---------- robustness ----------
TEST_F(Api, HostileScriptsEndAsErrors) {
  const char* cases[] = {
      "function f() { return f() + 1; } f();",            // unbounded script recursion
      "local t = {}; t._get <- null; function g(x) { return [x].map(g); } g(1);",  // through natives
      "return -2147483648 / -1;",                        // integer overflow
      "local a = array(-1);",                            // negative size
      "local a = array(0x7fffffff);",                    // huge allocation
      "local s = \"x\"; for (local i = 0; i < 40; i++) s += s;",  // huge string
      "local c = {}; c._cmp <- @(o) 0; local i = class { function _get(k) { return this[k]; } }(); i.x;",
  };
  for (const char* src : cases) {
    // All cases run in the same VM, so each one also shows that the previous failure left it
    // usable, as does the script after the loop.
    EXPECT_FALSE(Run(src, false)) << src;
  }
  ASSERT_TRUE(Run("print(-2147483648 % -1);"));
  EXPECT_EQ(g_out, "0");
}

TEST_F(Api, BrokenSourceNeverCrashesTheCompiler) {
  std::string deep(5000, '(');
  std::vector<std::string> sources = {deep, std::string(3000, '{'), "class { x = ", "function (a b c",
                                      "\"\\x", "@\"", "/*", "local x = [1, 2", "switch (1) { case",
                                      "foreach (a, b, c in", "a.b.c.d.e.f <- ", std::string(400, '-') + "1"};
  std::string nested;
  for (int i = 0; i < 300; i++) nested += "function f() {";
  sources.push_back(nested);
  // Doubles each byte value except 0, which covers control characters, quotes, operators and bytes
  // outside ASCII.
  for (int c = 1; c < 256; c++) sources.push_back(std::string("local x = ") + (char)c + (char)c + ";");
  for (const std::string& s : sources) {
    SQInteger top = sq_gettop(v);
    // The result is not checked, because some of these sources do compile: the letter a gives
    // "local x = aa;". Restoring the top afterwards fits both outcomes.
    sq_compilebuffer(v, s.data(), (SQInteger)s.size(), "fuzz", SQFalse);
    sq_settop(v, top);
  }
  ASSERT_TRUE(Run("print(\"alive\");"));
  EXPECT_EQ(g_out, "alive");
}

TEST_F(Api, CloseWithSuspendedThreadsAndGenerators) {
  DefineClasses(v);
  g_released = 0;
  RegisterGlobal("pause", NativeSuspend);
  ASSERT_TRUE(Run(
      "function gen() { local keep = Base(); yield 1; yield 2; }"
      "::g <- gen(); resume g;"
      "::t <- newthread(function() { local held = Base(); pause(); return 0; }); t.call();"));
  // One Base is a local of the suspended generator, the other a local of the suspended thread.
  // Both frames are still alive here, and closing the VM has to release what they hold.
  EXPECT_EQ(g_released, 0);
  sq_close(v);
  v = nullptr;
  EXPECT_EQ(g_released, 2);
}

// A _tostring returning no string: print, sq_tostring and concatenation give the default text.
TEST_F(Api, ToStringThatReturnsNoStringGivesTheDefaultText) {
  ASSERT_TRUE(Run("class Odd { function _tostring() { return 42; } } ::o <- Odd(); print(o);"));
  const std::string head = "(instance : 0x";
  ASSERT_GT(g_out.size(), head.size());
  // The address differs from run to run, so only the fixed start and the closing parenthesis are
  // compared.
  EXPECT_EQ(g_out.substr(0, head.size()), head);
  EXPECT_EQ(g_out.back(), ')');
  sq_pushroottable(v);
  sq_pushstring(v, "o", -1);
  ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v, -2)));
  ASSERT_TRUE(SQ_SUCCEEDED(sq_tostring(v, -1)));
  const SQChar* s = nullptr;
  ASSERT_TRUE(SQ_SUCCEEDED(sq_getstring(v, -1, &s)));
  const std::string text = s;
  EXPECT_EQ(text, g_out);
  // Removes the string, the instance and the root table; text is already a copy.
  sq_pop(v, 3);
  g_out.clear();
  ASSERT_TRUE(Run("print(\"\" + o);"));
  EXPECT_EQ(g_out, text);
}

TEST_F(Api, VersionAndDefaultDelegates) {
  EXPECT_EQ(sq_getversion(), 302);
  const SQObjectType types[] = {OT_TABLE, OT_ARRAY, OT_STRING, OT_INTEGER, OT_FLOAT, OT_GENERATOR,
                                OT_CLOSURE, OT_NATIVECLOSURE, OT_THREAD, OT_CLASS, OT_INSTANCE, OT_WEAKREF};
  for (SQObjectType t : types) {
    ASSERT_TRUE(SQ_SUCCEEDED(sq_getdefaultdelegate(v, t)));
    EXPECT_EQ(sq_gettype(v, -1), OT_TABLE);
    sq_poptop(v);
  }
  // Null is the one type tried here that has no default delegate.
  EXPECT_TRUE(SQ_FAILED(sq_getdefaultdelegate(v, OT_NULL)));
}

}  // namespace
