// Two script hosts in one process, each with the whole script API registered: every bit of
// script state (class objects, error texts, loaded scripts, raising) belongs to its own VM,
// including the threads and generators of that VM.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "core/log.h"
#include "io/paths.h"
#include "script/context.h"
#include "script/host.h"
#include "script_eval.h"
#include "temp_dir.h"

namespace {

using testing_support::EvalDescribed;

constexpr const char* kSource = "/data/game.nut";

class TwoHosts : public testing::Test {
protected:
    void SetUp() override {
        dir_.writeFile("data/counter.nut", "counted <- (\"counted\" in getroottable()) ? counted + 1 : 1;\n");
        SetDataDir(dir_.at("data"));
        ASSERT_TRUE(InitScript(first_, &log_));
        ASSERT_TRUE(InitScript(second_, &log_));
    }

    std::string Eval(const ScriptHost& host, const std::string& code) {
        return EvalDescribed(host.vm(), code, kSource);
    }

    testing_support::TempDir dir_;
    Log log_;  // never opened
    ScriptHost first_, second_;
};

TEST_F(TwoHosts, EachVmHasItsOwnContextAndClasses) {
    ASSERT_NE(first_.vm(), second_.vm());
    EXPECT_NE(&ScriptContext::Of(first_.vm()), &ScriptContext::Of(second_.vm()));
    // Instances made by native code are of the class of the VM they are made in.
    const struct { const char* code; const char* expected; } cases[] = {
        {"return Rect(0, 0, 4, 4).getIntersection(Rect(2, 2, 4, 4)) instanceof Rect", "true"},
        {"return (Vec2(1, 2) + Vec2(3, 4)) instanceof Vec2", "true"},
        {"return Blob.FromString(\"ab\") instanceof Stream", "true"},
        {"return Canvas(2, 1).cloneSection(Rect(0, 0, 1, 1)) instanceof Canvas", "true"},
        {"return typeof Vec2(1, 1).getInterpolated(Vec2(3, 3), 0.5)", "\"Vec2\""},
    };
    for (const ScriptHost* host : {&first_, &second_})
        for (const auto& c : cases) EXPECT_EQ(Eval(*host, c.code), c.expected) << c.code;
}

TEST_F(TwoHosts, ErrorTextsStayWithTheirVm) {
    EXPECT_EQ(Eval(first_, "return CompileString(\"local = 1\")").rfind("error: ", 0), 0u);
    const std::string firstCompileError = ScriptContext::Of(first_.vm()).lastCompileError;
    EXPECT_NE(firstCompileError, "");
    EXPECT_EQ(ScriptContext::Of(second_.vm()).lastCompileError, "");
    // The message a native raises is built in its VM's buffer.
    EXPECT_EQ(Eval(second_, "return Rect(1, 2)"),
              testing_support::EngineErrorText(kSource, "Rect.constructor",
                                               "Invalid number of arguments (2), expected 4"));
    EXPECT_EQ(Eval(first_, "return Vec2(\"x\", 1)"),
              testing_support::EngineErrorText(kSource, "Vec2.constructor",
                                               "Invalid argument 1 'x', expected a float"));
    EXPECT_EQ(ScriptContext::Of(first_.vm()).lastCompileError, firstCompileError);
}

TEST_F(TwoHosts, EachVmRequiresItsScriptsOnce) {
    const std::string require = "RequireScript(\"counter\"); RequireScript(\"counter\"); ";
    EXPECT_EQ(Eval(first_, require + "return counted"), "1");
    EXPECT_EQ(Eval(second_, "return GetLoadedScripts().len()"), "0");
    // The second VM runs the script too: what the first has loaded is none of its business.
    EXPECT_EQ(Eval(second_, require + "return counted"), "1");
    EXPECT_EQ(Eval(first_, "return GetLoadedScripts()[0]"), "\"/data/counter\"");
    EXPECT_EQ(Eval(second_, "return GetLoadedScripts().len()"), "1");
}

TEST_F(TwoHosts, ThreadsAndGeneratorsReachTheirVmsContext) {
    const struct { const char* code; const char* expected; } cases[] = {
        {"local t = newthread(function() { return Rect(0, 0, 4, 4).getIntersection(Rect(1, 1, 1, 1)); });"
         "return t.call() instanceof Rect",
         "true"},
        {"local t = newthread(function() { try { Rect(1); } catch (e) { return e; } });"
         "return t.call()",
         "\"Error in '/data/game.nut' in line 1 while executing Rect.constructor: "
         "Invalid number of arguments (1), expected 4\""},
        {"function g() { yield Vec2(1, 1) * 2; } local gen = g(); return (resume gen).x.tointeger()", "2"},
    };
    for (const ScriptHost* host : {&first_, &second_})
        for (const auto& c : cases) EXPECT_EQ(Eval(*host, c.code), c.expected) << c.code;
}

TEST_F(TwoHosts, ClosingOneLeavesTheOtherWorking) {
    EXPECT_EQ(Eval(first_, "kept <- Blob(3, 7); return kept.getSize()"), "3");
    EXPECT_EQ(Eval(second_, "kept <- Canvas(2, 2); return kept.width"), "2");
    ShutdownScript(first_);
    EXPECT_EQ(first_.vm(), nullptr);
    EXPECT_EQ(Eval(second_, "return kept.cloneSection(Rect(0, 0, 1, 1)).width + Blob(5).getSize()"), "6");
}

}  // namespace
