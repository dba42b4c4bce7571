// JSON text of script values and script values of JSON text, on a live VM.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include "script/json_reader.h"
#include "script/json_writer.h"
#include "script_vm.h"

namespace {

std::string FloatText(float f) {
    std::string out;
    AppendJsonFloat(f, out);
    return out;
}

// Six digits decide the form: 123456.7 rounds to 123457, while 1234567 has a seventh digit and
// switches to an exponent. 16777217 has no exact single-precision value; it is already 16777216
// before it is written.
TEST(JsonFloat, SixSignificantDigitsOfTheSinglePrecisionValue) {
    const struct {
        float value;
        const char* text;
    } kCases[] = {
        {1.5f, "1.5"},         {2.0f, "2"},          {0.1f, "0.1"},          {1.0e10f, "1e+10"},
        {-0.25f, "-0.25"},     {0.0f, "0"},          {123456.7f, "123457"},  {1234567.0f, "1.23457e+06"},
        {100000.0f, "100000"}, {1.0e6f, "1e+06"},    {0.0001f, "0.0001"},    {0.00001f, "1e-05"},
        {3.14159265f, "3.14159"}, {16777217.0f, "1.67772e+07"}, {1.0e-38f, "1e-38"},
        {std::numeric_limits<float>::max(), "3.40282e+38"},
    };
    for (const auto& c : kCases) EXPECT_EQ(FloatText(c.value), c.text) << c.value;
}

TEST(JsonString, EscapesQuotesBackslashesAndEveryControlCharacter) {
    const struct {
        std::string raw;
        std::string text;
    } kCases[] = {
        {"", "\"\""},
        {"a\"b", "\"a\\\"b\""},
        {"\\", "\"\\\\\""},
        {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
        {std::string("\0\x01\x1f", 3), "\"\\u0000\\u0001\\u001f\""},
        {"\x0b\x7f/", "\"\\u000b\x7f/\""},
        {"caf\xc3\xa9 \xff", "\"caf\xc3\xa9 \xff\""},
    };
    for (const auto& c : kCases) {
        std::string out;
        AppendJsonString(c.raw.data(), c.raw.size(), out);
        EXPECT_EQ(out, c.text);
    }
}

// Each test gets a fresh fixture and so its own VM. Within one test the global `x` stays and is
// overwritten by the next parse.
class Json : public testing::Test {
protected:
    std::string stringify(const std::string& expression) {
        HSQUIRRELVM v = vm.vm();
        const SQInteger top = sq_gettop(v);
        EXPECT_TRUE(vm.run("return " + expression)) << expression;
        std::string out;
        bool ok = AppendJsonValue(v, -1, out);
        // Checked for refused values too: a writer that gives up deep inside a container must
        // still pop what it pushed on the way.
        EXPECT_EQ(sq_gettop(v), top + 1);
        sq_settop(v, top);
        // Text written before a failure is dropped, so callers compare against one fixed word.
        return ok ? out : "(failed)";
    }
    // Parses text and describes the value with the script expression (the value is `x`).
    std::string parse(const std::string& text, const std::string& describe = "typeof x") {
        HSQUIRRELVM v = vm.vm();
        const SQInteger top = sq_gettop(v);
        if (!ParseJson(v, text.data(), text.size())) {
            EXPECT_EQ(sq_gettop(v), top) << "a failed parse left values on the stack";
            return "(failed)";
        }
        EXPECT_EQ(sq_gettop(v), top + 1);
        sq_pushroottable(v);
        sq_pushstring(v, "x", -1);
        // The value lies below the root table and the key, at -3. Once its copy is pushed, -3 is
        // the root table, which is the index sq_newslot needs.
        sq_push(v, -3);
        sq_newslot(v, -3, SQFalse);
        sq_settop(v, top);
        // The parentheses make tostring() apply to the whole expression, so numbers and booleans
        // also arrive as strings that sq_getstring can fetch.
        EXPECT_TRUE(vm.run("return (" + describe + ").tostring()")) << describe;
        const SQChar* result = nullptr;
        sq_getstring(v, -1, &result);
        // Copied while the string is still on the stack: the characters belong to the VM and may
        // go away once it is popped.
        std::string described = result ? result : "(not a string)";
        sq_settop(v, top);
        return described;
    }
    ScriptVM vm;
};

// The last case holds one array twice. That is repetition, not a cycle, so it is written out in
// both places.
TEST_F(Json, StringifiesValuesCompactly) {
    const struct {
        const char* expression;
        const char* text;
    } kCases[] = {
        {"null", "null"},
        {"true", "true"},
        {"false", "false"},
        {"-2147483648", "-2147483648"},
        {"2147483647", "2147483647"},
        {"0.5", "0.5"},
        {"\"x\"", "\"x\""},
        {"[]", "[]"},
        {"{}", "{}"},
        {"[[], {}]", "[[],{}]"},
        {"[1, \"x\", null]", "[1,\"x\",null]"},
        {"{a = 1}", "{\"a\":1}"},
        {"{a = [{b = \"\\n\"}]}", "{\"a\":[{\"b\":\"\\n\"}]}"},
        {"(function() { local a = [1]; return [a, a]; })()", "[[1],[1]]"},
    };
    for (const auto& c : kCases) EXPECT_EQ(stringify(c.expression), c.text) << c.expression;
}

// Tables need string keys, and a bad value at any depth fails the whole text. Containers that
// reach themselves, directly or through a child, must end in failure rather than endless output.
// In the float cases 1e38 * 10.0 overflows to infinity, and infinity times 0.0 gives NaN.
TEST_F(Json, RefusesWhatJsonCannotHold) {
    const char* const kCases[] = {
        "{[1] = 2}",
        "{a = GetTime}",
        "[function() {}]",
        "Blob()",
        "Rect",
        "[1, [2, Rect(0, 0, 1, 1)]]",
        "(function() { local t = {}; t.self <- t; return t; })()",
        "(function() { local a = []; a.append({k = a}); return a; })()",
        "(function() { local a = []; for (local i = 0; i < 1001; i++) a = [a]; return a; })()",
        // JSON has no infinities or NaN: text for them would not parse back.
        "1e38 * 10.0",
        "-1e38 * 10.0",
        "1e38 * 10.0 * 0.0",
        "[1.5, {a = -1e38 * 10.0}]",
    };
    for (const char* expression : kCases) EXPECT_EQ(stringify(expression), "(failed)") << expression;
}

TEST_F(Json, TableSlotsFollowIterationOrder) {
    // Whatever order the VM iterates in, every slot appears once and the text parses back.
    std::string text = stringify("{one = 1, two = 2, three = 3}");
    // The length is the same for every order of the three slots, so it catches a lost or doubled
    // slot without fixing the order.
    EXPECT_EQ(text.size(), std::string("{\"one\":1,\"two\":2,\"three\":3}").size());
    // The weights keep the slots apart: 1 + 20 + 300 = 321, and swapped values would give another
    // sum.
    EXPECT_EQ(parse(text, "x.one + x.two * 10 + x.three * 100"), "321");
}

// A whole number outside the 32-bit range becomes a float: 2147483647 stays an integer, 2147483648
// does not. A fraction or exponent also makes a float, even in 1.0. For a repeated key the later
// value wins, so "21" is the value 2 followed by the length 1. A surrogate pair joins into one
// four-byte UTF-8 character.
TEST_F(Json, ParsesEachKindOfValue) {
    const struct {
        const char* text;
        const char* describe;
        const char* expected;
    } kCases[] = {
        {"[1, 2.5, \"x\", true, null]",
         "typeof x[0] + typeof x[1] + typeof x[2] + typeof x[3] + typeof x[4]",
         "integerfloatstringboolnull"},
        {"{\"a\": {\"b\": [1]}}", "typeof x + typeof x.a + typeof x.a.b + x.a.b[0]", "tabletablearray1"},
        {" \t\r\n[ ]\n", "typeof x + x.len()", "array0"},
        {"{}", "typeof x + x.len()", "table0"},
        {"2147483647", "typeof x + x", "integer2147483647"},
        {"-2147483648", "typeof x + x", "integer-2147483648"},
        {"2147483648", "typeof x", "float"},
        {"-2147483649", "typeof x", "float"},
        {"12345678901234567890", "typeof x", "float"},
        {"-0", "typeof x + x", "integer0"},
        {"1.0", "typeof x + x", "float1"},
        {"1e2", "typeof x + x", "float100"},
        {"-2.5E-1", "typeof x + x", "float-0.25"},
        {"3.4028235e38", "typeof x + x", "float3.40282e+38"},  // rounds to the largest float
        {"1e-50", "typeof x + x", "float0"},
        {"{\"a\": 1, \"a\": 2}", "x.a.tostring() + x.len()", "21"},
        {"\"a\\\"b\"", "x.len() + x", "3a\"b"},
        {"\"\\u00e9\"", "x == \"\\xc3\\xa9\"", "true"},
        {"\"\\u20ac\"", "x == \"\\xe2\\x82\\xac\"", "true"},
        {"\"\\ud83d\\ude00\"", "x == \"\\xf0\\x9f\\x98\\x80\"", "true"},
        {"\"\\u0000\"", "x.len() + \"\" + x[0]", "10"},
        {"\"\\/\\b\\f\\n\\r\\t\\\\\"", "x == \"/\\b\\f\\n\\r\\t\\\\\"", "true"},
        {"\"GetTime()\"", "x", "GetTime()"},
        {"{\"\": \"\"}", "x[\"\"].len()", "0"},
    };
    for (const auto& c : kCases) EXPECT_EQ(parse(c.text, c.describe), c.expected) << c.text;
}

// Explicit lengths keep the zero bytes inside the strings, so a parser that stopped at the first
// one would wrongly accept "[1]\0". A number too large for a float is refused, not turned into
// infinity.
TEST_F(Json, RejectsAnythingButExactlyOneValue) {
    const std::string kCases[] = {
        " ", "GetTime()", "[1,]", "[1", "]", "{\"a\"}", "{\"a\":}", "{a:1}", "\"abc", "tru",
        "[1] x", "[1][2]", "01", "1.", ".5", "+1", "0x10", "'x'", "NaN", "Infinity", "[1,,2]",
        "\"\\x41\"", "\"\\u12\"", "\"tab\there\"", "{\"a\":1,}", "/* c */ 1",
        std::string("[1]\0", 4), std::string("\0[1]", 4), std::string("\"a\0b\"", 5), "1e999",
        // Numbers beyond the range of the script's 32-bit floats.
        "1e39", "-3.5e38", "[0, 1e300]",
    };
    for (const std::string& text : kCases) EXPECT_EQ(parse(text), "(failed)") << text;
}

TEST_F(Json, NestingUpToTheLimitParsesAndDeeperFailsWithoutRecursion) {
    std::string ok = std::string(kMaxJsonNesting, '[') + std::string(kMaxJsonNesting, ']');
    EXPECT_EQ(parse(ok), "array");
    // The brackets balance, so depth is the only reason for this text to fail.
    std::string deeper = std::string(kMaxJsonNesting + 1, '[') + std::string(kMaxJsonNesting + 1, ']');
    EXPECT_EQ(parse(deeper), "(failed)");
    // Far deeper than any C stack could recurse.
    EXPECT_EQ(parse(std::string(10000000, '[')), "(failed)");
    std::string objects;
    for (int i = 0; i < 1000000; ++i) objects += "{\"a\":";
    EXPECT_EQ(parse(objects), "(failed)");
}

// The texts must already be in the writer's own form: no spaces, at most six digits, exponents
// such as 1e+10. No table has more than one slot, so iteration order cannot change the result.
TEST_F(Json, StringifyAndParseAgree) {
    const char* const kCases[] = {
        "[1,2.5,\"x\",true,null]", "{\"a\":{\"b\":[1]}}", "[[],{}]", "\"\\u0001\\\"\\\\\"",
        "[-2147483648,2147483647,1e+10,1.5e-07]",
    };
    HSQUIRRELVM v = vm.vm();
    for (const char* text : kCases) {
        const SQInteger top = sq_gettop(v);
        ASSERT_TRUE(ParseJson(v, text, std::strlen(text))) << text;
        std::string again;
        EXPECT_TRUE(AppendJsonValue(v, -1, again));
        EXPECT_EQ(again, text);
        sq_settop(v, top);
    }
}

}  // namespace
