// A C++ exception thrown by a native function belongs to the embedding program: no script
// catch block sees it, the outermost sq_call rethrows it, and the VM stays usable.
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>
#include <string>

#include "squirrel.h"

namespace {

// Derives from std::bad_alloc on purpose of the tests below: this subclass must pass through to
// the caller, while a plain std::bad_alloc is turned into a script error.
struct ProgramOutOfMemory : std::bad_alloc {
  const char* what() const noexcept override { return "Out of memory"; }
};

SQInteger ThrowProgramError(HSQUIRRELVM) { throw ProgramOutOfMemory(); }
SQInteger ThrowRuntimeError(HSQUIRRELVM) { throw std::runtime_error("broken"); }
SQInteger ThrowPlainBadAlloc(HSQUIRRELVM) { throw std::bad_alloc(); }

// Calls back into script code from native code, as array.map or a _dump caller would.
SQInteger CallBack(HSQUIRRELVM v) {
  // Index 1 is 'this' and index 2 the first argument, the script function to call.
  sq_push(v, 2);
  sq_pushroottable(v);
  SQRESULT r = sq_call(v, 1, SQFalse, SQTrue);
  // A script error is passed on as SQ_ERROR. A C++ exception leaves through sq_call and skips this
  // line.
  return SQ_SUCCEEDED(r) ? 0 : SQ_ERROR;
}

int g_handlerCalls = 0;
SQInteger CountingHandler(HSQUIRRELVM) {
  ++g_handlerCalls;
  return 0;
}

class NativeException : public ::testing::Test {
 protected:
  HSQUIRRELVM v = sq_open(1024);
  void SetUp() override {
    g_handlerCalls = 0;
    sq_pushroottable(v);
    Register("programError", ThrowProgramError);
    Register("runtimeError", ThrowRuntimeError);
    Register("plainBadAlloc", ThrowPlainBadAlloc);
    Register("callBack", CallBack);
    sq_pop(v, 1);
    // The handler counts script errors that reach it; sq_seterrorhandler takes the closure from
    // the stack.
    sq_newclosure(v, CountingHandler, 0);
    sq_seterrorhandler(v);
  }
  void TearDown() override { sq_close(v); }
  // Expects the target table on top of the stack and leaves it there, so registrations can be
  // chained.
  void Register(const char* name, SQFUNCTION f) {
    sq_pushstring(v, name, -1);
    sq_newclosure(v, f, 0);
    sq_newslot(v, -3, SQFalse);
  }
  SQRESULT Run(const char* src) {
    SQInteger top = sq_gettop(v);
    EXPECT_TRUE(SQ_SUCCEEDED(sq_compilebuffer(v, src, -1, "test.nut", SQTrue)));
    sq_pushroottable(v);
    SQRESULT r = SQ_ERROR;
    try {
      r = sq_call(v, 1, SQFalse, SQTrue);
    } catch (...) {
      // The exception skips the normal cleanup, so the stack is restored here before it goes on to
      // the test. The same VM then runs the next script.
      sq_settop(v, top);
      throw;
    }
    sq_settop(v, top);
    return r;
  }
};

TEST_F(NativeException, PassesScriptCatchBlocksAndReachesTheCaller) {
  const char* scripts[] = {
      "programError();",
      "try { programError(); } catch (e) { ::caught <- true; }",
      "function f() { try { callBack(@() programError()); } catch (e) { ::caught <- true; } } f();",
      "[1, 2].map(function(x) { try { return programError(); } catch (e) { return 0; } });",
  };
  for (const char* src : scripts) {
    SCOPED_TRACE(src);
    EXPECT_THROW(Run(src), ProgramOutOfMemory);
    EXPECT_EQ(g_handlerCalls, 0);
  }
  // The scripts above share this VM, so one check at the end covers them all: any catch block that
  // ran would have left the slot "caught".
  EXPECT_EQ(Run("if (\"caught\" in getroottable()) throw \"a catch block ran\";"), SQ_OK);
}

TEST_F(NativeException, AnyExceptionTypeGoesBackToTheCaller) {
  EXPECT_THROW(Run("try { runtimeError(); } catch (e) {}"), std::runtime_error);
  EXPECT_EQ(Run("local x = 1 + 1;"), SQ_OK);
}

TEST_F(NativeException, LibraryAllocationFailureIsAScriptError) {
  // The script rethrows any other error text, which would make Run return SQ_ERROR.
  EXPECT_EQ(Run("try { plainBadAlloc(); } catch (e) { if (e != \"out of memory\") throw e; }"), SQ_OK);
  EXPECT_EQ(Run("plainBadAlloc();"), SQ_ERROR);
  // One call, from the second script: the error caught by the first did not reach the handler.
  EXPECT_EQ(g_handlerCalls, 1);
}

}  // namespace
