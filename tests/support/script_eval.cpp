/*
 * Runs Squirrel source on a VM the caller owns and reduces the outcome to one string that a test
 * can compare. EvalDescribed compiles and calls the code, then hands the result, or a raised value
 * that is not a string, to DescribeValue, which calls itself for the values inside tables.
 * EngineErrorText builds the string to expect when the engine raises an error.
 */
#include "script_eval.h"
#include <algorithm>
#include <utility>
#include <vector>

namespace testing_support {

std::string DescribeValue(HSQUIRRELVM v, SQInteger idx) {
    switch (sq_gettype(v, idx)) {
    case OT_NULL:
        return "null";
    case OT_INTEGER: {
        SQInteger i = 0;
        sq_getinteger(v, idx, &i);
        return std::to_string(i);
    }
    case OT_BOOL: {
        SQBool b = SQFalse;
        sq_getbool(v, idx, &b);
        return b ? "true" : "false";
    }
    case OT_STRING: {
        const SQChar* s = nullptr;
        sq_getstring(v, idx, &s);
        return std::string("\"") + s + "\"";
    }
    case OT_TABLE: {
        std::vector<std::pair<std::string, std::string>> slots;
        // Made absolute because the pushes below shift negative indexes: with 5 values on the
        // stack, -1 becomes 5 and stays valid.
        const SQInteger table = idx < 0 ? sq_gettop(v) + idx + 1 : idx;
        // The null starts the iteration; a successful sq_next adds a key and a value above it.
        sq_pushnull(v);
        while (SQ_SUCCEEDED(sq_next(v, table))) {
            const SQChar* key = nullptr;
            // Fails for a key that is not a string, which leaves key null and shows as "?".
            sq_getstring(v, -2, &key);
            slots.emplace_back(key ? key : "?", DescribeValue(v, -1));
            sq_pop(v, 2);
        }
        sq_pop(v, 1);
        // Table iteration order is not fixed, so sorting keeps the text comparable.
        std::sort(slots.begin(), slots.end());
        std::string text = "{";
        for (const auto& [key, value] : slots) text += (text.size() > 1 ? "," : "") + key + "=" + value;
        return text + "}";
    }
    default:
        return "<other>";
    }
}

std::string EvalDescribed(HSQUIRRELVM v, const std::string& code, const char* source) {
    const SQInteger top = sq_gettop(v);
    std::string result;
    if (SQ_FAILED(sq_compilebuffer(v, code.c_str(), static_cast<SQInteger>(code.size()), source, SQTrue))) {
        result = "compile error";
    } else {
        // The root table is the one argument counted by sq_call: the `this` of the compiled
        // closure.
        sq_pushroottable(v);
        if (SQ_SUCCEEDED(sq_call(v, 1, SQTrue, SQFalse))) {
            result = DescribeValue(v, -1);
        } else {
            sq_getlasterror(v);
            const SQChar* text = nullptr;
            result = sq_gettype(v, -1) == OT_STRING && SQ_SUCCEEDED(sq_getstring(v, -1, &text))
                         ? std::string("error: ") + text
                         : "error of type " + DescribeValue(v, -1);
        }
    }
    // The paths above leave different numbers of values behind. The result is already a copy, so
    // dropping them cannot affect it.
    sq_settop(v, top);
    return result;
}

std::string EngineErrorText(const char* source, const char* function, const std::string& message) {
    return std::string("error: Error in '") + source + "' in line 1 while executing " + function + ": " + message;
}

}  // namespace testing_support
