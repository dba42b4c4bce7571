// The binding helpers on a live virtual machine: the order and texts of argument checks,
// the script position of errors, and the reference a script instance holds.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "core/log.h"
#include "script/binding.h"
#include "script/context.h"
#include "script/host.h"

namespace {

// One probe per helper; each reports what it read, so a passing check is visible too.
SQInteger ProbeCount(HSQUIRRELVM v) {
    // A failed check is remembered in args, so one failed() test before the result is enough.
    // Returning 1 tells Squirrel that the top stack value is the result.
    Args args(v);
    args.exactCount(2);
    if (args.failed()) return args.error();
    sq_pushstring(v, "ok", -1);
    return 1;
}

// Reads all its arguments before testing failed() once. The first failure decides the message:
// three nulls report argument 1, although arguments 2 and 3 are wrong as well.
SQInteger ProbeTypes(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(3);
    SQInteger i = args.integer(1, "count");
    SQFloat f = args.number(2, "scale");
    const char* s = args.string(3, "label");
    bool b = args.optBoolean(4, "flag", false);
    // The has(5) guard makes the area optional: a call with three arguments leaves rect null and
    // prints 0 for it.
    void* rect = args.has(5) ? args.instancePointer(5, "area", kRectType) : nullptr;
    args.check(i >= 0, "Invalid count");
    if (args.failed()) return args.error();
    char text[128];
    std::snprintf(text, sizeof text, "%d %g %s %d %d", static_cast<int>(i),
                  static_cast<double>(f), s, b ? 1 : 0, rect ? 1 : 0);
    sq_pushstring(v, text, -1);
    return 1;
}

// A global function, and a static member whose debug name registration builds as
// "Probe.types".
const FunctionEntry kProbes[] = {
    {"ProbeCount", ProbeCount},
    {nullptr, nullptr}};
const FunctionEntry kProbeStatics[] = {
    {"types", ProbeTypes},
    {nullptr, nullptr}};
const ScriptClass ProbeClass{{"Probe", 9002}, nullptr, 0, nullptr, kProbeStatics, nullptr};

// Gives each test its own virtual machine with the probes registered in the root table, and a way
// to evaluate one expression in it.
class ScriptVm : public testing::Test {
protected:
    void SetUp() override {
        // A failed ASSERT here skips the test body, but GoogleTest still runs TearDown.
        ASSERT_TRUE(InitScript(host_, &log_));
        v_ = host_.vm();
        static const ScriptClass* const kClasses[] = {&ProbeClass, nullptr};
        // The root table is pushed as the place to register into and popped afterwards, so tests
        // start with a balanced stack.
        sq_pushroottable(v_);
        RegisterModule(v_, kClasses, kProbes, nullptr);
        sq_pop(v_, 1);
    }
    void TearDown() override { ShutdownScript(host_); }

    // Runs `return <expression>` as a script; gives its value as text, or the error text.
    std::string Evaluate(const std::string& expression) {
        // The paths below leave different numbers of values on the stack; restoring this top
        // removes them whichever path ran.
        SQInteger top = sq_gettop(v_);
        std::string source = "return " + expression + ";";
        std::string result;
        if (SQ_FAILED(sq_compilebuffer(v_, source.c_str(), static_cast<SQInteger>(source.size()),
                                       "/data/probe.nut", SQTrue))) {
            result = "compile error: " + ScriptContext::Of(v_).lastCompileError;
        } else {
            // The root table is the call's 'this', the one parameter counted. SQTrue asks for the
            // return value, and SQFalse keeps the error handler from being called.
            sq_pushroottable(v_);
            if (SQ_SUCCEEDED(sq_call(v_, 1, SQTrue, SQFalse))) {
                // sq_tostring pushes the value's text. The string belongs to the machine, so it is
                // copied into result before the stack is cut back.
                sq_tostring(v_, -1);
                const SQChar* text = nullptr;
                sq_getstring(v_, -1, &text);
                result = text ? text : "";
            } else {
                sq_getlasterror(v_);
                const SQChar* text = nullptr;
                sq_getstring(v_, -1, &text);
                // sq_getstring leaves text null when the thrown value is not a string.
                result = text ? text : "(error is not a string)";
            }
        }
        sq_settop(v_, top);
        return result;
    }

    // Declared before host_, so the log is destroyed after the host that was given its address.
    Log log_;
    ScriptHost host_;
    HSQUIRRELVM v_ = nullptr;
};

TEST_F(ScriptVm, ChecksRunInTheirFixedOrderWithTheirFixedTexts) {
    const std::string at = "Error in '/data/probe.nut' in line 1 while executing ";
    const struct { const char* call; std::string expected; } cases[] = {
        {"ProbeCount(1, 2)", "ok"},
        {"ProbeCount(1)", at + "ProbeCount: Invalid number of arguments (1), expected 2"},
        {"ProbeCount(1, 2, 3)", at + "ProbeCount: Invalid number of arguments (3), expected 2"},
        {"Probe.types(1, 2)", at + "Probe.types: Invalid number of arguments (2), expected at least 3"},
        {"Probe.types(3, 1.5, \"x\")", "3 1.5 x 0 0"},
        {"Probe.types(3.9, 2, \"x\", true, Rect(0, 0, 1, 1))", "3 2 x 1 1"},
        {"Probe.types(-3.9, 2, \"x\")", at + "Probe.types: Invalid count"},
        {"Probe.types(\"3\", 2, \"x\")", at + "Probe.types: Invalid argument 1 'count', expected a integer"},
        {"Probe.types(null, null, null)", at + "Probe.types: Invalid argument 1 'count', expected a integer"},
        {"Probe.types(1, true, \"x\")", at + "Probe.types: Invalid argument 2 'scale', expected a float"},
        {"Probe.types(1, 2, 3)", at + "Probe.types: Invalid argument 3 'label', expected a string"},
        {"Probe.types(1, 2, \"x\", 1)", at + "Probe.types: Invalid argument 4 'flag', expected a bool"},
        {"Probe.types(1, 2, \"x\", false, Vec2())", at + "Probe.types: Invalid argument 5 'area', expected a Rect instance"},
        // a value check runs only after every argument check
        {"Probe.types(-1, 2, \"x\", 0)", at + "Probe.types: Invalid argument 4 'flag', expected a bool"},
    };
    // Conversions are narrow: 3.9 is accepted as the integer 3 and 2 as a float, but the string
    // "3" is no integer and true is no float.
    for (const auto& c : cases) EXPECT_EQ(Evaluate(c.call), c.expected) << c.call;
}

TEST_F(ScriptVm, IntegerArgumentsTruncateFloatsTowardZero) {
    EXPECT_EQ(Evaluate("Rect(2.9, -2.9, 1, 1).x"), "2");
    EXPECT_EQ(Evaluate("Rect(2.9, -2.9, 1, 1).y"), "-2");
    // beyond the integer range (and NaN) the value is INT_MIN, never an undefined conversion
    EXPECT_EQ(Evaluate("Rect(1e30, 0, 1, 1).x"), "-2147483648");
    EXPECT_EQ(Evaluate("Rect(-1e30, 0, 1, 1).x"), "-2147483648");
    // 2147483520 is 2^31 - 128, the largest 32-bit float below 2^31, so it must still convert
    // exactly.
    EXPECT_EQ(Evaluate("Rect(2147483520.0, 0, 1, 1).x"), "2147483520");
}

TEST_F(ScriptVm, ErrorWithoutScriptFrameNamesNoSource) {
    // Calls the native function straight from C++, so no script function is on the call stack to
    // supply a file or line.
    sq_pushroottable(v_);
    sq_pushstring(v_, "Sleep", -1);
    ASSERT_TRUE(SQ_SUCCEEDED(sq_get(v_, -2)));
    // The 2 passed to sq_call counts this 'this' table as well as the "x" argument.
    sq_pushroottable(v_);
    sq_pushstring(v_, "x", -1);
    ASSERT_TRUE(SQ_FAILED(sq_call(v_, 2, SQFalse, SQFalse)));
    sq_getlasterror(v_);
    const SQChar* text = nullptr;
    sq_getstring(v_, -1, &text);
    EXPECT_STREQ(text, "Error in 'N/A' in line -1 while executing Sleep: "
                       "Invalid argument 1 'ms', expected a integer");
}

TEST_F(ScriptVm, FormatCharactersInScriptTextStayText) {
    // Used as a printf format, %s and %n would read or write through arguments that do not exist;
    // the text must come back unchanged.
    EXPECT_EQ(Evaluate("Blob.FromString(\"%s%n\").toString()"), "%s%n");
    // Evaluate takes an expression, so the try statement is wrapped in a function that is called
    // at once.
    EXPECT_EQ(Evaluate("(function() { try { File.Open(\"%s%n%x\"); } catch (e) { return e; } })()"),
              "Error in '/data/probe.nut' in line 1 while executing File.Open: "
              "Could not open file '%s%n%x'");
}

// Reports its destruction through a flag owned by the test, which must outlive the object.
class Counted : public RefImpl<IRefCounted> {
public:
    explicit Counted(bool* destroyed) : destroyed_(destroyed) {}
    ~Counted() override { *destroyed_ = true; }

private:
    bool* destroyed_;
};

const ScriptClass CountedClass{{"Counted", 9001}, nullptr, 0, nullptr, nullptr, nullptr};

TEST_F(ScriptVm, InstanceHoldsOneReferenceAndGivesItBackWhenFreed) {
    CreateClass(v_, CountedClass);
    bool destroyed = false;
    Counted* object = new Counted(&destroyed);
    PushObject(v_, CountedClass, object);
    // One reference from new and one taken by PushObject.
    EXPECT_EQ(object->refCount(), 2);
    EXPECT_EQ(GetInstance<Counted>(v_, -1, CountedClass.type), object);
    EXPECT_EQ(GetInstance<Counted>(v_, -1, kRectType), nullptr);  // another tag
    object->unref();  // the creator's reference
    EXPECT_FALSE(destroyed);
    // Removes the last script reference to the instance, which must then give back the object's
    // remaining reference.
    sq_pop(v_, 1);
    sq_collectgarbage(v_);
    EXPECT_TRUE(destroyed);
}

TEST_F(ScriptVm, ClosingTheVmReleasesWhatScriptsStillHold) {
    CreateClass(v_, CountedClass);
    bool destroyed = false;
    Counted* object = new Counted(&destroyed);
    sq_pushroottable(v_);
    sq_pushstring(v_, "kept", -1);
    PushObject(v_, CountedClass, object);
    // The stack holds the root table, the key and the instance, so -3 is the table. sq_newslot
    // pops the key and value, and the next line pops the table.
    sq_newslot(v_, -3, SQFalse);
    sq_pop(v_, 1);
    object->unref();
    EXPECT_FALSE(destroyed);
    // TearDown shuts the same host down again, so ShutdownScript has to accept a second call.
    ShutdownScript(host_);
    EXPECT_TRUE(destroyed);
}

}  // namespace
