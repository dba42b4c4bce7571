// Run-time compilation (CompileString, CompileBlob, CompileStream) and running script files
// (EvaluateScript, RequireScript, GetLoadedScripts).
#include <algorithm>
#include <string>
#include <vector>
#include "io/paths.h"
#include "io/stream_binding.h"
#include "script/host.h"
#include "script/script_file.h"
#include "script/system_tables.h"

namespace {

// Normalised names (without extension) of the scripts RequireScript has run, in order.
std::vector<std::string> g_loadedScripts;
// Scripts whose top-level code RequireScript is running now: requiring one of them again
// is a cycle.
std::vector<std::string> g_requiring;

const char* const kDefaultScriptName = "unknown";

// CompileString(str [, scriptName])
SQInteger CompileString(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    SQInteger length = 0;
    const char* text = args.string(1, "str", &length);
    const char* name = args.has(2) ? args.string(2, "scriptName") : kDefaultScriptName;
    args.check(length > 0, "Empty string");
    if (args.failed()) return args.error();
    // SQTrue has the compiler report errors through the VM's compiler error handler. Success
    // leaves the compiled closure on the stack; it is returned without being run.
    if (SQ_FAILED(sq_compilebuffer(v, text, length, name, SQTrue)))
        return RaiseScriptError(v, "Could not compile string: %s", lastCompileError.c_str());
    return 1;
}

// CompileBlob(blob [, scriptName [, offset [, count]]])
SQInteger CompileBlob(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    Blob* blob = args.instance<Blob>(1, "blob", kBlobType);
    const char* name = args.has(2) ? args.string(2, "scriptName") : kDefaultScriptName;
    SQInteger offset = args.optInteger(3, "offset", 0);
    SQInteger count = args.optInteger(4, "count", -1);
    // A missing blob counts as size 0, so the checks below can go on without touching the pointer;
    // data() is reached only after args.failed() has been tested.
    const SQInteger size = blob ? blob->size() : 0;
    args.check(size > 0, "Empty blob");
    args.check(offset >= 0 && offset < size, "Invalid offset");
    // A negative count, the default included, means everything from offset to the end: size 10 and
    // offset 4 give 6. An explicit count of 7 would then be refused by the next check.
    if (count < 0) count = size - offset;
    args.check(count > 0 && count <= size - offset, "Invalid count");
    if (args.failed()) return args.error();
    // Points into the blob's own memory, without a copy; the explicit count bounds the source, so
    // no terminating zero is needed.
    const char* source = reinterpret_cast<const char*>(blob->data()) + offset;
    if (SQ_FAILED(sq_compilebuffer(v, source, count, name, SQTrue)))
        return RaiseScriptError(v, "Could not compile blob: %s", lastCompileError.c_str());
    return 1;
}

// CompileStream(stream [, scriptName [, count]])
SQInteger CompileStream(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    const char* name = args.has(2) ? args.string(2, "scriptName") : kDefaultScriptName;
    SQInteger count = args.optInteger(3, "count", -1);
    // The null test must come first, since the other two calls go through the pointer.
    args.check(stream && stream->isOpen() && stream->isReadable(), "Invalid stream");
    // Only zero is refused here; a negative count, such as the default -1, goes on to
    // CompileFromStream as it is.
    args.check(count != 0, "Invalid count");
    if (args.failed()) return args.error();
    if (!CompileFromStream(v, stream, name, count))
        return RaiseScriptError(v, "Could not compile stream: %s", lastCompileError.c_str());
    return 1;
}

// The script name argument of EvaluateScript and RequireScript; null after a failed check.
const char* ScriptNameArg(Args& args, SQInteger* length) {
    args.exactCount(1);
    const char* name = args.string(1, "name", length);
    // *length is read even when the name argument was bad, so callers set it to 0 beforehand. The
    // error itself stays in args, from where the caller returns it.
    args.check(*length > 0, "Empty script name");
    return args.failed() ? nullptr : name;
}

// EvaluateScript(name): runs the file (source or serialised closure) on every call.
SQInteger EvaluateScript(HSQUIRRELVM v) {
    Args args(v);
    SQInteger length = 0;
    const char* name = ScriptNameArg(args, &length);
    if (!name) return args.error();
    std::string path(name, size_t(length));
    if (!NormalizePath(path)) return RaiseScriptError(v, "Invalid path");
    // Nothing is recorded in g_loadedScripts, so a script run this way still runs again when
    // RequireScript first asks for it.
    if (!RunScriptFile(v, path)) return RaiseScriptError(v, "Could not evaluate script '%s'", path.c_str());
    return 0;
}

// RequireScript(name): runs name.nutc, or else name.nut, once per process.
SQInteger RequireScript(HSQUIRRELVM v) {
    Args args(v);
    SQInteger length = 0;
    const char* name = ScriptNameArg(args, &length);
    if (!name) return args.error();
    std::string path(name, size_t(length));
    if (!NormalizePath(path)) return RaiseScriptError(v, "Invalid path '%s'", name);
    // Compares the normalised name without extension, the same form that is stored below. A script
    // already loaded counts as success and does not run.
    if (std::find(g_loadedScripts.begin(), g_loadedScripts.end(), path) != g_loadedScripts.end())
        return 0;
    // Stays false when the name is already in g_requiring, so a cycle ends in the same error as a
    // failed run: if a requires b and b requires a, the inner request for a fails.
    bool ran = false;
    if (std::find(g_requiring.begin(), g_requiring.end(), path) == g_requiring.end()) {
        g_requiring.push_back(path);
        // The .nut file is tried whenever the .nutc call returns false, whatever the reason.
        ran = RunScriptFile(v, path + ".nutc") || RunScriptFile(v, path + ".nut");
        // Popped whether or not the run succeeded, so a script that failed can be required again
        // later.
        g_requiring.pop_back();  // nested requires finish in reverse order
    }
    if (!ran) return RaiseScriptError(v, "Could not evaluate script '%s'", path.c_str());
    // Recorded only after its top-level code has finished, so a script required by another one
    // comes before it in the list.
    g_loadedScripts.push_back(path);
    return 0;
}

SQInteger GetLoadedScripts(HSQUIRRELVM v) {
    sq_newarray(v, 0);
    for (const std::string& path : g_loadedScripts) {
        sq_pushstring(v, path.data(), SQInteger(path.size()));
        // The append pops the string, which leaves the array on top for the next round and for the
        // return.
        sq_arrayappend(v, -2);
    }
    return 1;
}

}  // namespace

const FunctionEntry kLoadingFunctions[] = {
    {"CompileString", "CompileString", CompileString},
    {"CompileBlob", "CompileBlob", CompileBlob},
    {"CompileStream", "CompileStream", CompileStream},
    {"EvaluateScript", "EvaluateScript", EvaluateScript},
    {"RequireScript", "RequireScript", RequireScript},
    {"GetLoadedScripts", "GetLoadedScripts", GetLoadedScripts},
    {nullptr, nullptr, nullptr}};
