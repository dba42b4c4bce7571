// JSONStringify and JSONParse: script values to and from JSON text.
#include <string>
#include "script/json_reader.h"
#include "script/json_writer.h"
#include "script/system_tables.h"

namespace {

// JSONStringify(value): only the first argument is read.
SQInteger jsonStringify(HSQUIRRELVM v) {
    std::string text;
    // Index 1 holds `this`, so a top below 2 means the script passed no argument. Text written
    // before a failure is dropped with the local string.
    if (sq_gettop(v) < 2 || !AppendJsonValue(v, 2, text))
        return RaiseScriptError(v, "Could not stringify object");
    sq_pushstring(v, text.data(), static_cast<SQInteger>(text.size()));
    return 1;
}

// JSONParse(jsonstr)
SQInteger jsonParse(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger length = 0;
    const char* text = args.string(1, "jsonstr", &length);
    args.check(length > 0, "Empty JSON string");
    if (args.failed()) return args.error();
    // ParseJson pushes exactly one value on success, which becomes the return value, and restores
    // the stack on failure, so the error is raised over an unchanged stack.
    if (!ParseJson(v, text, size_t(length))) return RaiseScriptError(v, "Could not parse JSON string");
    return 1;
}

}  // namespace

const FunctionEntry kJsonFunctions[] = {
    {"JSONStringify", jsonStringify},
    {"JSONParse", jsonParse},
    {nullptr, nullptr}};
