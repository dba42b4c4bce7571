// Base-library cases that the conformance scripts leave out: errors instead of the
// reference's crashes, callbacks that change or break their container, and bytes past a
// zero inside strings.
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "squirrel.h"

namespace {

std::string g_output;

void Collect(HSQUIRRELVM, const SQChar* fmt, ...) {
  char buf[1024];
  va_list args;
  va_start(args, fmt);
  vsnprintf(buf, sizeof buf, fmt, args);
  va_end(args);
  g_output += buf;
}

// Runs a script in a fresh VM and returns what it printed, or "COMPILE ERROR" /
// "UNCAUGHT <error>" when it could not run to its end.
std::string RunScript(const char* script) {
  g_output.clear();
  HSQUIRRELVM v = sq_open(1024);
  sq_setprintfunc(v, Collect, Collect);
  std::string result;
  if (SQ_FAILED(sq_compilebuffer(v, script, static_cast<SQInteger>(strlen(script)), "test", SQFalse))) {
    result = "COMPILE ERROR";
  } else {
    sq_pushroottable(v);
    if (SQ_FAILED(sq_call(v, 1, SQFalse, SQFalse))) {
      sq_getlasterror(v);
      const SQChar* e = "?";
      sq_getstring(v, -1, &e);
      result = std::string("UNCAUGHT ") + e;
    } else {
      result = g_output;
    }
  }
  sq_close(v);
  return result;
}

struct Case {
  const char* name;
  const char* script;
  const char* expected;
};

const Case kCases[] = {
    {"array-negative-size", "try { array(-1); print(\"no error\"); } catch (e) print(e);",
     "negative array size"},
    {"resize-negative",
     "local a = [1, 2]; try { a.resize(-1); } catch (e) print(e + \" \" + a.len());",
     "resizing to negative length 2"},
    {"sort-comparator-clears-array",
     "local a = [5, 3, 1, 4, 2]; a.sort(function(x, y) { a.clear(); return x <=> y; });"
     "print(a.len());",
     "0"},
    {"sort-comparator-error-keeps-array",
     "local a = [3, 1, 2]; local n = 0;"
     "try { a.sort(function(x, y) { if (++n == 2) throw \"stop\"; return x <=> y; }); }"
     "catch (e) print(e + \" \"); foreach (x in a) print(x);",
     "stop 312"},
    {"map-callback-shrinks-array",
     "local a = [1, 2, 3, 4]; local m = a.map(function(x) { a.pop(); return x * 10; });"
     "print(m.len() + \" \" + m[0] + \" \" + m[1]);",
     "2 10 20"},
    {"deep-recursion-through-map",
     "function f(n) { return [n].map(@(x) f(x + 1)); }"
     "try { f(0); print(\"no error\"); } catch (e) print(\"caught\");",
     "caught"},
    {"find-past-zero-byte", "print(\"a\\0bc\".find(\"bc\") + \" \" + \"a\\0bc\".find(\"\\0b\"));", "2 1"},
    {"toupper-past-zero-byte", "local s = \"a\\0b\".toupper(); print(s.len() + \" \" + s[2]);",
     "3 66"},
};

class BaselibCase : public ::testing::TestWithParam<Case> {};

TEST_P(BaselibCase, PrintsExpected) {
  const Case& c = GetParam();
  EXPECT_EQ(RunScript(c.script), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Scripts, BaselibCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           std::string n = info.param.name;
                           for (char& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

// Misuse of coroutines must end in an error or a result, never in the end of the process.
TEST(BaselibCoroutines, MisuseIsSurvivable) {
  std::string outside = RunScript("try { suspend(1); print(\"returned\"); } catch (e) print(\"error\");");
  EXPECT_TRUE(outside == "returned" || outside == "error") << outside;
  std::string nativeBody =
      RunScript("local t = newthread(print); try { t.call(\"x\"); } catch (e) print(\"error\");");
  EXPECT_TRUE(nativeBody == "x" || nativeBody == "error") << nativeBody;
}

}  // namespace
