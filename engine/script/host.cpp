#include "script/host.h"
#include <cstdarg>
#include <cstdio>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include <unistd.h>
#include "core/log.h"
#include "io/file.h"
#include "io/filesystem.h"
#include "io/paths.h"
#include "script/binding.h"
#include "script/context.h"
#include "script/error_report.h"
#include "script/object_format.h"
#include "script/register.h"

namespace {

void CompileErrorHandler(HSQUIRRELVM v, const SQChar* description, const SQChar* source,
                         SQInteger line, SQInteger column) {
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "' line %d (%d): ", static_cast<int>(line),
                  static_cast<int>(column));
    std::string& text = ScriptContext::Of(v).lastCompileError;
    text.assign("Compile error in '");
    text.append(source ? source : "");
    text.append(numbers);
    text.append(description ? description : "");
}

// Whether the error value at idx is the one RequireScript or EvaluateScript raised for a file
// that did not compile.
bool IsLoadCompileFailure(HSQUIRRELVM v, SQInteger idx, const std::string& failure) {
    const SQChar* text = nullptr;
    SQInteger size = 0;
    return !failure.empty() && sq_gettype(v, idx) == OT_STRING &&
           SQ_SUCCEEDED(sq_getstringandsize(v, idx, &text, &size)) &&
           failure.compare(0, std::string::npos, text, static_cast<size_t>(size)) == 0;
}

// Runs for every error no script caught, before the stack unwinds: records the error's text,
// the call stack below this handler (level 0) and, for a load that did not compile, the
// compile error.
SQInteger RuntimeErrorHandler(HSQUIRRELVM v) {
    ScriptContext& context = ScriptContext::Of(v);
    context.lastRuntimeError.assign("Unhandled exception: ");
    context.lastRuntimeError.append(ErrorValueText(v, 2));
    ErrorReport& report = context.lastErrorReport;
    CollectStack(v, 1, report);
    report.compileError.clear();
    if (IsLoadCompileFailure(v, 2, context.loadCompileFailure))
        report.compileError = context.lastCompileError;
    ++context.handledErrors;
    return 0;
}

// Print and error function: one line of output.txt per call.
void PrintFunction(HSQUIRRELVM v, const SQChar* format, ...) {
    ScriptContext& context = ScriptContext::Of(v);
    va_list args;
    va_start(args, format);
    const char* text = context.printBuffer.format(format, args);
    va_end(args);
    context.writeOutputLine(text, context.printBuffer.length());
}

// Feeds the compiler one byte at a time; end of file, a failed read or a zero byte ends
// the source.
SQInteger ReadSourceByte(SQUserPointer user) {
    // Signed, so a byte of 0xC3 is returned as -61; only a zero byte or a failed read gives 0.
    signed char byte = 0;
    if (static_cast<IStream*>(user)->read(&byte, 1) != 1) return 0;
    return byte;
}


// Compiles <name>.nut, or reports why it could not; leaves the closure on success.
enum class LoadResult { Loaded, NotFound, Failed };

LoadResult LoadMainSource(HSQUIRRELVM v, const std::string& mainScript, Log* log) {
    std::string path = mainScript + ".nut";
    // A directory of that name is no script (opening one for reading may succeed).
    if (!PathExists(path) || PathIsDirectory(path)) return LoadResult::NotFound;
    Ref<File> file = OpenFile(path, File::IN);
    if (!file) return LoadResult::NotFound;
    if (SQ_FAILED(sq_compile(v, ReadSourceByte, static_cast<IStream*>(file.get()),
                             file->getName().c_str(), SQTrue))) {
        LogMessage(log, Error) << "Error compiling main script '" << mainScript
                               << "': " << ScriptContext::Of(v).lastCompileError;
        return LoadResult::Failed;
    }
    return LoadResult::Loaded;
}

// Loads <name>.nutc, one serialised closure; leaves the closure on success.
LoadResult LoadMainBytecode(HSQUIRRELVM v, const std::string& mainScript, Log* log) {
    std::string path = mainScript + ".nutc";
    if (!PathExists(path)) return LoadResult::NotFound;
    Ref<File> file = OpenFile(path, File::IN);
    SQInteger top = sq_gettop(v);
    if (!file || !ReadObject(v, file.get()) || sq_gettype(v, -1) != OT_CLOSURE) {
        sq_settop(v, top);
        LogMessage(log, Error) << "Error loading main script '" << mainScript << "' as bytecode";
        return LoadResult::Failed;
    }
    return LoadResult::Loaded;
}

// Calls the closure below `this` and its arguments (params values in all) with error raising
// on. A failure is written as the Error line, prefix followed by the error's text, and the
// lines of its report: the call stack, then the compile error of a failed load.
bool CallReportingErrors(HSQUIRRELVM v, SQInteger params, const std::string& prefix, Log* log) {
    ScriptContext& context = ScriptContext::Of(v);
    const uint64_t handled = context.handledErrors;
    if (SQ_SUCCEEDED(sq_call(v, params, SQFalse, SQTrue))) return true;
    if (context.handledErrors == handled) {
        // A handler of the script's own ran instead: only the error value tells.
        sq_getlasterror(v);
        LogMessage(log, Error) << prefix << "Unhandled exception: " << ErrorValueText(v, -1);
        sq_pop(v, 1);
        return false;
    }
    LogMessage(log, Error) << prefix << context.lastRuntimeError;
    for (const std::string& line : ReportLines(context.lastErrorReport))
        LogMessage(log, Error) << line;
    return false;
}

void CallMain(HSQUIRRELVM v, const std::string& mainScript,
              const std::vector<std::string>& scriptArgs, Log* log) {
    sq_pushroottable(v);
    sq_pushstring(v, "main", -1);
    if (SQ_FAILED(sq_rawget(v, -2))) {
        LogMessage(log, Error) << "Entry point 'main' not defined in main script '"
                               << mainScript << "'";
        return;
    }
    if (sq_gettype(v, -1) != OT_CLOSURE) {
        LogMessage(log, Error) << "Symbol 'main' is not a function in main script '"
                               << mainScript << "'";
        return;
    }
    sq_pushroottable(v);
    for (const std::string& arg : scriptArgs)
        sq_pushstring(v, arg.data(), static_cast<SQInteger>(arg.size()));
    SQInteger params = 1 + static_cast<SQInteger>(scriptArgs.size());
    CallReportingErrors(v, params, "Error calling 'main' in main script '" + mainScript + "': ", log);
}


// Registers the standard libraries and every module into the root table; false (with the
// error line) when a standard library does not register.
bool RegisterEverything(HSQUIRRELVM v, Log* log) {
    sq_pushroottable(v);
    const char* failure = nullptr;
    if (SQ_FAILED(sqstd_register_mathlib(v)))
        failure = "Failed registering math library";
    else if (SQ_FAILED(sqstd_register_stringlib(v)))
        failure = "Failed registering string library";
    if (failure) {
        LogMessage(log, Error) << failure;
        return false;
    }
    RegisterGeometry(v);
    RegisterSystem(v);
    RegisterStreams(v);
    RegisterGraphics(v);
    RegisterAudio(v);
    RegisterInput(v);
    RegisterZStream(v);
    sq_pop(v, 1);
    return true;
}

}  // namespace

ScriptHost::~ScriptHost() { ShutdownScript(*this); }

bool InitScript(ScriptHost& host, Log* log) {
    HSQUIRRELVM v = OpenScriptVM(1024);
    if (!v) {
        LogMessage(log, Error) << "Failed opening Squirrel VM";
        return false;
    }
    sq_setcompilererrorhandler(v, CompileErrorHandler);
    sq_newclosure(v, RuntimeErrorHandler, 0);
    sq_seterrorhandler(v);
    sq_setprintfunc(v, PrintFunction, PrintFunction);
    // Someone watching the terminal sees what the game prints as it prints it.
    if (isatty(STDOUT_FILENO)) ScriptContext::Of(v).setOutputCopy(stdout);
    if (!RegisterEverything(v, log)) {
        CloseScriptVM(v);
        return false;
    }
    host.vm_ = v;
    return true;
}

void ShutdownScript(ScriptHost& host) {
    if (!host.vm_) return;
    CloseScriptVM(host.vm_);
    host.vm_ = nullptr;
}

void InterruptScript(ScriptHost& host) {
    if (host.vm()) sq_interrupt(host.vm());
}

void RunMainScript(ScriptHost& host, const std::string& mainScript,
                   const std::vector<std::string>& scriptArgs, Log* log) {
    HSQUIRRELVM v = host.vm();
    if (!v) return;
    SQInteger top = sq_gettop(v);
    LoadResult loaded = LoadMainSource(v, mainScript, log);
    if (loaded == LoadResult::NotFound) loaded = LoadMainBytecode(v, mainScript, log);
    if (loaded == LoadResult::NotFound)
        LogMessage(log, Error) << "Main script '" << mainScript << "' not found";
    if (loaded != LoadResult::Loaded) {
        sq_settop(v, top);
        return;
    }
    sq_pushroottable(v);
    if (!CallReportingErrors(v, 1, "Error executing main script '" + mainScript + "': ", log)) {
        sq_settop(v, top);
        return;
    }
    sq_settop(v, top);
    CallMain(v, mainScript, scriptArgs, log);
    sq_settop(v, top);
}
