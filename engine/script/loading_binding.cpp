// Run-time compilation (CompileString, CompileBlob, CompileStream) and running script files
// (EvaluateScript, RequireScript, GetLoadedScripts), and the compiler's last message
// (GetLastCompileError).
#include <algorithm>
#include <string>
#include <vector>
#include "io/paths.h"
#include "io/stream_binding.h"
#include "script/context.h"
#include "script/script_file.h"
#include "script/system_tables.h"

namespace {

// Takes the place of the file name in compile errors, which then begin "Compile error in
// 'unknown'".
const char* const kDefaultScriptName = "unknown";

// The pointer belongs to the context's string and is good only until the next compile error
// rewrites it, so use it at once.
const char* LastCompileError(HSQUIRRELVM v) {
    return ScriptContext::Of(v).lastCompileError.c_str();
}

// CompileString(str [, scriptName])
SQInteger compileString(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    SQInteger length = 0;
    const char* text = args.string(1, "str", &length);
    const char* name = args.has(2) ? args.string(2, "scriptName") : kDefaultScriptName;
    args.check(length > 0, "Empty string");
    if (args.failed()) return args.error();
    // SQTrue makes the compiler call the compile-error handler, which fills the text that the
    // message below quotes. On success the closure is on top and is returned to the script without
    // being called.
    if (SQ_FAILED(sq_compilebuffer(v, text, length, name, SQTrue)))
        return RaiseScriptError(v, "Could not compile string: %s", LastCompileError(v));
    return 1;
}

// CompileBlob(blob [, scriptName [, offset [, count]]])
SQInteger compileBlob(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    Blob* blob = args.instance<Blob>(1, "blob", kBlobType);
    const char* name = args.has(2) ? args.string(2, "scriptName") : kDefaultScriptName;
    SQInteger offset = args.optInteger(3, "offset", 0);
    SQInteger count = args.optInteger(4, "count", -1);
    // A failed check does not leave the function until failed() is tested, so blob may be null
    // here. Size 0 then lets the remaining checks run without touching it.
    const SQInteger size = blob ? blob->size() : 0;
    args.check(size > 0, "Empty blob");
    args.check(offset >= 0 && offset < size, "Invalid offset");
    // Any negative count means the rest of the blob: size 10 and offset 4 give 6. An explicit 0 is
    // left alone and refused below.
    if (count < 0) count = size - offset;
    // Comparing with size - offset, not offset + count with size, keeps a huge count from
    // overflowing the sum.
    args.check(count > 0 && count <= size - offset, "Invalid count");
    if (args.failed()) return args.error();
    // Stays below the failed() test, because only there is blob known to be non-null and offset
    // within it.
    const char* source = reinterpret_cast<const char*>(blob->data()) + offset;
    if (SQ_FAILED(sq_compilebuffer(v, source, count, name, SQTrue)))
        return RaiseScriptError(v, "Could not compile blob: %s", LastCompileError(v));
    return 1;
}

// CompileStream(stream [, scriptName [, count]])
SQInteger compileStream(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    const char* name = args.has(2) ? args.string(2, "scriptName") : kDefaultScriptName;
    SQInteger count = args.optInteger(3, "count", -1);
    args.check(stream && stream->isOpen() && stream->isReadable(), "Invalid stream");
    // Only zero is refused; a negative count, the default included, is passed on to
    // CompileFromStream as it is.
    args.check(count != 0, "Invalid count");
    if (args.failed()) return args.error();
    if (!CompileFromStream(v, stream, name, count))
        return RaiseScriptError(v, "Could not compile stream: %s", LastCompileError(v));
    return 1;
}

// The script name argument of EvaluateScript and RequireScript; null after a failed check.
const char* ScriptNameArg(Args& args, SQInteger* length) {
    // The length is read even when the string check failed, so callers must set it to 0
    // beforehand.
    args.exactCount(1);
    const char* name = args.string(1, "name", length);
    args.check(*length > 0, "Empty script name");
    return args.failed() ? nullptr : name;
}

// "Could not evaluate script '<path>'"; when the file did not compile, the error is marked
// so that its report carries the compile error (script/context.h).
SQInteger RaiseNotEvaluated(HSQUIRRELVM v, const std::string& path, bool didNotCompile) {
    // Has to come before errorText is copied. RuntimeErrorHandler later compares the uncaught
    // error value with that copy and adds the compile error to the report only when the two texts
    // are equal.
    const SQInteger result = RaiseScriptError(v, "Could not evaluate script '%s'", path.c_str());
    ScriptContext& context = ScriptContext::Of(v);
    if (didNotCompile) context.loadCompileFailure = context.errorText;
    return result;
}

// EvaluateScript(name): runs the file (source or serialised closure) on every call.
SQInteger evaluateScript(HSQUIRRELVM v) {
    Args args(v);
    SQInteger length = 0;
    const char* name = ScriptNameArg(args, &length);
    if (!name) return args.error();
    std::string path(name, size_t(length));
    if (!NormalizePath(path)) return RaiseScriptError(v, "Invalid path");
    const ScriptFileRun run = RunScriptFile(v, path);
    if (run != ScriptFileRun::Ran)
        return RaiseNotEvaluated(v, path, run == ScriptFileRun::DidNotCompile);
    // Nothing is returned, so a value the file itself returns does not reach the caller.
    return 0;
}

// RequireScript(name): runs name.nutc, or else name.nut, once per VM.
SQInteger requireScript(HSQUIRRELVM v) {
    Args args(v);
    SQInteger length = 0;
    const char* name = ScriptNameArg(args, &length);
    if (!name) return args.error();
    std::string path(name, size_t(length));
    if (!NormalizePath(path)) return RaiseScriptError(v, "Invalid path '%s'", name);
    ScriptContext& context = ScriptContext::Of(v);
    // Both lists belong to the VM's context, so RequireScript calls made by the running file see
    // and change the same ones. Hold no references to their elements across RunScriptFile, as a
    // nested push may move them.
    std::vector<std::string>& loaded = context.loadedScripts;
    std::vector<std::string>& requiring = context.requiring;
    if (std::find(loaded.begin(), loaded.end(), path) != loaded.end()) return 0;
    // Stays Failed when the path is already being required: if a requires b and b requires a, the
    // inner call skips the block and raises an error instead of recursing without end.
    ScriptFileRun run = ScriptFileRun::Failed;
    if (std::find(requiring.begin(), requiring.end(), path) == requiring.end()) {
        requiring.push_back(path);
        run = RunScriptFile(v, path + ".nutc");
        // Any result but Ran leads here, not just a missing .nutc. The result of the .nut replaces
        // the first one, so the error below describes the source file.
        if (run != ScriptFileRun::Ran) run = RunScriptFile(v, path + ".nut");
        requiring.pop_back();  // nested requires finish in reverse order
    }
    if (run != ScriptFileRun::Ran)
        return RaiseNotEvaluated(v, path, run == ScriptFileRun::DidNotCompile);
    // Added only after the file ran to its end, so a failed script can be required again. Scripts
    // it required come earlier in the list, and the path is kept without extension.
    loaded.push_back(path);
    return 0;
}

// GetLastCompileError(): the most recent compile error's text, or null before the first.
SQInteger getLastCompileError(HSQUIRRELVM v) {
    const std::string& text = ScriptContext::Of(v).lastCompileError;
    // The handler's text always starts with "Compile error in", so an empty string can only mean
    // that none was recorded.
    if (text.empty())
        sq_pushnull(v);
    else
        sq_pushstring(v, text.data(), SQInteger(text.size()));
    return 1;
}

// Builds a new array on each call, so a script that changes it does not alter which files count as
// loaded.
SQInteger getLoadedScripts(HSQUIRRELVM v) {
    sq_newarray(v, 0);
    for (const std::string& path : ScriptContext::Of(v).loadedScripts) {
        sq_pushstring(v, path.data(), SQInteger(path.size()));
        // The append pops the string, which leaves the array on top for the next round and for the
        // return.
        sq_arrayappend(v, -2);
    }
    return 1;
}

}  // namespace

const FunctionEntry kLoadingFunctions[] = {
    {"CompileString", compileString},
    {"CompileBlob", compileBlob},
    {"CompileStream", compileStream},
    {"EvaluateScript", evaluateScript},
    {"RequireScript", requireScript},
    {"GetLoadedScripts", getLoadedScripts},
    {nullptr, nullptr}};

const FunctionEntry kCompileErrorFunctions[] = {
    {"GetLastCompileError", getLastCompileError},
    {nullptr, nullptr}};
