// The math, string and aux libraries on a real VM: registration, the C formatting entry point,
// the regexp class and the default error handlers.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "sqstdaux.h"
#include "sqstdmath.h"
#include "sqstdstring.h"

namespace {

// The print callbacks are plain functions with no user pointer, so what they capture has to live
// in globals. SetUp clears both strings, which keeps one test's text out of the next.
std::string g_output;
std::string g_errors;

void Append(std::string& out, const SQChar* format, va_list args) {
  char buffer[4096];
  int n = std::vsnprintf(buffer, sizeof(buffer), format, args);
  // vsnprintf returns the length the whole text would have had, not what fitted. A 5000-character
  // text gives n = 5000 but leaves 4095 characters and a zero in buffer, hence the clamp. A
  // negative n, meaning failure, appends nothing.
  if (n > 0) out.append(buffer, static_cast<size_t>(n) < sizeof(buffer) ? n : sizeof(buffer) - 1);
}
void PrintToOutput(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  Append(g_output, format, args);
  va_end(args);
}
void PrintToErrors(HSQUIRRELVM, const SQChar* format, ...) {
  va_list args;
  va_start(args, format);
  Append(g_errors, format, args);
  va_end(args);
}

class StdlibVm : public ::testing::Test {
 protected:
  void SetUp() override {
    g_output.clear();
    g_errors.clear();
    v_ = sq_open(1024);
    ASSERT_NE(v_, nullptr);
    sq_setprintfunc(v_, PrintToOutput, PrintToErrors);
    // Registration adds its functions to the table on top of the stack, so the root table must be
    // pushed first. The depth of 0 after the pop shows that both calls left the stack balanced.
    sq_pushroottable(v_);
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_mathlib(v_)));
    ASSERT_TRUE(SQ_SUCCEEDED(sqstd_register_stringlib(v_)));
    sq_pop(v_, 1);
    EXPECT_EQ(sq_gettop(v_), 0);
  }
  void TearDown() override { sq_close(v_); }

  // Compiles and runs source with the root table as `this`; true when it ran without error.
  bool Run(const std::string& source, bool raiseError = true) {
    // The depth is taken before compiling, so the settop below drops the closure and whatever else
    // a failed or finished run left behind.
    SQInteger top = sq_gettop(v_);
    bool ok = SQ_SUCCEEDED(sq_compilebuffer(v_, source.c_str(), static_cast<SQInteger>(source.size()), "test", raiseError));
    if (ok) {
      sq_pushroottable(v_);
      // The single parameter is the root table pushed as `this`. raiseError decides whether a
      // failure is also reported to the installed handlers.
      ok = SQ_SUCCEEDED(sq_call(v_, 1, SQFalse, raiseError));
    }
    sq_settop(v_, top);
    return ok;
  }

  HSQUIRRELVM v_ = nullptr;
};

TEST_F(StdlibVm, ScriptsSeeTheLibraries) {
  ASSERT_TRUE(Run(
      "print(format(\"%s=%05.1f|%-4d|%x\", \"pi\", PI, abs(-7), 255));"
      "print(\" \" + split(\"a,b,,c,\", \",\").len());"
      "print(\" \" + strip(\"  x \") + escape(\"\\t\\\"\"));"
      "local r = regexp(@\"(\\d+)-(\\d+)\"); local c = r.capture(\"tel 555-1234\");"
      "print(\" \" + typeof r + \" \" + c[2].begin + \",\" + c[2].end + \" \" + r.search(\"x12-3\", 2).begin);"));
  // Width 5 with one decimal turns PI into 003.1. split drops the empty piece after the last comma
  // but keeps the inner one, giving 4. In "tel 555-1234" the second group is 1234 at 8 to 12. The
  // search from 2 still reports 2, since positions count from the start of the string.
  EXPECT_EQ(g_output, "pi=003.1|7   |ff 4 x\\x09\\\" regexp 8,12 2");
}

TEST_F(StdlibVm, FormatEntryPointUsesTheScratchpad) {
  sq_pushstring(v_, "%d-%s", -1);
  sq_pushinteger(v_, 42);
  sq_pushstring(v_, "x", -1);
  SQInteger length = 0;
  SQChar* text = nullptr;
  // Index 1 is the stack slot of the format string, and its arguments follow in slots 2 and 3. The
  // returned length leaves out the closing zero.
  ASSERT_TRUE(SQ_SUCCEEDED(sqstd_format(v_, 1, &length, &text)));
  EXPECT_EQ(std::string(text, length), "42-x");
  EXPECT_EQ(text[length], '\0');
  sq_settop(v_, 0);

  sq_pushstring(v_, "%d %d", -1);
  sq_pushinteger(v_, 1);
  // Two conversions meet one argument. The failure leaves its message as the VM's last error, from
  // where sq_getlasterror pushes it.
  EXPECT_TRUE(SQ_FAILED(sqstd_format(v_, 1, &length, &text)));
  sq_getlasterror(v_);
  const SQChar* message = nullptr;
  sq_getstring(v_, -1, &message);
  EXPECT_STREQ(message, "not enough paramters for the given format string");
  sq_settop(v_, 0);
}

TEST_F(StdlibVm, ErrorHandlerWritesMessageCallStackAndLocals) {
  sqstd_seterrorhandlers(v_);
  EXPECT_FALSE(Run("function inner(count) { local label = \"abc\"; throw \"boom\"; }\n"
                   "function outer() { local f = 2.5; inner(7); }\n"
                   "outer();\n"));
  EXPECT_NE(g_errors.find("boom"), std::string::npos) << g_errors;
  EXPECT_NE(g_errors.find("inner"), std::string::npos) << g_errors;
  EXPECT_NE(g_errors.find("outer"), std::string::npos) << g_errors;
  EXPECT_NE(g_errors.find("count = 7"), std::string::npos) << g_errors;
  EXPECT_NE(g_errors.find("label = \"abc\""), std::string::npos) << g_errors;
  EXPECT_NE(g_errors.find("f = 2.5"), std::string::npos) << g_errors;
  // find returns npos, the largest value, for missing text, so this comparison would also pass
  // without "outer". The checks above rule that out, and what remains is that the innermost frame
  // comes first.
  EXPECT_LT(g_errors.find("inner"), g_errors.find("outer"));
  EXPECT_EQ(g_output, "");

  // Errors caught by the script do not reach the handler.
  g_errors.clear();
  EXPECT_TRUE(Run("try { throw \"caught\"; } catch (e) {}"));
  EXPECT_EQ(g_errors, "");
}

TEST_F(StdlibVm, CompileErrorsAreWrittenWithTheirPosition) {
  sqstd_seterrorhandlers(v_);
  EXPECT_FALSE(Run("local x = 1;\nlocal = ;\n"));
  // "test" is the source name that Run hands to the compiler, and the second line of the script is
  // the broken one.
  EXPECT_NE(g_errors.find("test line 2"), std::string::npos) << g_errors;
}

TEST_F(StdlibVm, RegexpMethodsCheckTheirInstance) {
  // match is called with an instance of an unrelated class as `this`, which has to end in a
  // catchable error. The regexp still works afterwards, and a start of 99 in a 3-byte subject
  // gives null.
  EXPECT_TRUE(Run("class Other {}\n"
                  "local r = regexp(\"a\");\n"
                  "try { r.match.call(Other(), \"a\"); } catch (e) print(e);\n"
                  "print(\"|\" + r.match(\"a\") + \"|\" + (r.search(\"abc\", 99) == null));"));
  EXPECT_EQ(g_output, "invalid type tag|true|true");
}

TEST_F(StdlibVm, RegexpSeesTheWholeSubjectAndRefusesZeroBytesInPatterns) {
  EXPECT_TRUE(Run("local r = regexp(\"a.\");\n"
                  "print(r.match(\"a\\x00\") + \" \" + regexp(\"a\").match(\"a\\x00\"));\n"
                  "print(\" \" + (r.search(\"xa\", -1) == null) + \" \" + (r.capture(\"ab\", 3) == null));\n"
                  "try { regexp(\"a\\x00b\"); } catch (e) print(\" \" + e);\n"
                  "print(\" \" + split(\"a\\x00b,c\", \",\")[0].len() + \" \" + lstrip(\"\\x00 x\").len());"));
  // The script compiler turns \x00 into a real zero byte. "a." covers both bytes of the subject
  // while "a" leaves one over. Starts of -1 and 3 lie outside a 2-byte subject. A zero byte is not
  // white space, so lstrip keeps all 3 bytes.
  EXPECT_EQ(g_output, "true false true true letter expected 3 3");
}

}  // namespace
