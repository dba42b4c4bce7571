#include "script/host.h"
#include <cstdarg>
#include <cstdio>
#include <sqstdmath.h>
#include <sqstdstring.h>
#include "core/log.h"
#include "core/rewrite_file.h"
#include "io/file.h"
#include "io/filesystem.h"
#include "io/paths.h"
#include "script/binding.h"
#include "script/format_buffer.h"
#include "script/object_format.h"
#include "script/register.h"

std::string lastCompileError;
std::string lastRuntimeError;

namespace {

HSQUIRRELVM g_vm = nullptr;
FormatBuffer g_printBuffer(256);
std::FILE* g_output = nullptr;  // output.txt, opened on the first print, closed at exit

void CompileErrorHandler(HSQUIRRELVM, const SQChar* description, const SQChar* source,
                         SQInteger line, SQInteger column) {
    char numbers[48];
    std::snprintf(numbers, sizeof numbers, "' line %d (%d): ", static_cast<int>(line),
                  static_cast<int>(column));
    lastCompileError.assign("Compile error in '");
    lastCompileError.append(source ? source : "");
    lastCompileError.append(numbers);
    lastCompileError.append(description ? description : "");
}

SQInteger RuntimeErrorHandler(HSQUIRRELVM v) {
    const SQChar* text = nullptr;
    SQInteger size = 0;
    if (SQ_SUCCEEDED(sq_tostring(v, 2))) {
        sq_getstringandsize(v, -1, &text, &size);
        lastRuntimeError.assign("Unhandled exception: ");
        if (text) lastRuntimeError.append(text, static_cast<size_t>(size));
        sq_pop(v, 1);
    } else {
        lastRuntimeError.assign("Unhandled exception: ");
    }
    return 0;
}

// Print and error function: one line of output.txt per call.
void PrintFunction(HSQUIRRELVM, const SQChar* format, ...) {
    va_list args;
    va_start(args, format);
    const char* text = g_printBuffer.format(format, args);
    va_end(args);
    if (!g_output) g_output = OpenForRewrite("output.txt", "wb");
    if (!g_output) return;
    std::fwrite(text, 1, g_printBuffer.length(), g_output);
    std::fputc('\n', g_output);
}

// Feeds the compiler one byte at a time; end of file, a failed read or a zero byte ends
// the source.
SQInteger ReadSourceByte(SQUserPointer user) {
    signed char byte = 0;
    if (static_cast<IStream*>(user)->read(&byte, 1) != 1) return 0;
    return byte;
}

void FailInit(Log* log, const char* message) {
    LogMessage(log, Error) << message;
    sq_close(g_vm);
    g_vm = nullptr;
}

// Compiles <name>.nut, or reports why it could not; leaves the closure on success.
enum class LoadResult { Loaded, NotFound, Failed };

LoadResult LoadMainSource(const std::string& mainScript, Log* log) {
    std::string path = mainScript + ".nut";
    // A directory of that name is no script (opening one for reading may succeed).
    if (!PathExists(path) || PathIsDirectory(path)) return LoadResult::NotFound;
    Ref<File> file = OpenFile(path, File::IN);
    if (!file) return LoadResult::NotFound;
    if (SQ_FAILED(sq_compile(g_vm, ReadSourceByte, static_cast<IStream*>(file.get()),
                             file->getName().c_str(), SQTrue))) {
        LogMessage(log, Error) << "Error compiling main script '" << mainScript
                               << "': " << lastCompileError;
        return LoadResult::Failed;
    }
    return LoadResult::Loaded;
}

// Loads <name>.nutc, one serialised closure; leaves the closure on success.
LoadResult LoadMainBytecode(const std::string& mainScript, Log* log) {
    std::string path = mainScript + ".nutc";
    if (!PathExists(path)) return LoadResult::NotFound;
    Ref<File> file = OpenFile(path, File::IN);
    SQInteger top = sq_gettop(g_vm);
    if (!file || !ReadObject(g_vm, file.get()) || sq_gettype(g_vm, -1) != OT_CLOSURE) {
        sq_settop(g_vm, top);
        LogMessage(log, Error) << "Error loading main script '" << mainScript << "' as bytecode";
        return LoadResult::Failed;
    }
    return LoadResult::Loaded;
}

void CallMain(const std::string& mainScript, const std::vector<std::string>& scriptArgs,
              Log* log) {
    sq_pushroottable(g_vm);
    sq_pushstring(g_vm, "main", -1);
    if (SQ_FAILED(sq_rawget(g_vm, -2))) {
        LogMessage(log, Error) << "Entry point 'main' not defined in main script '"
                               << mainScript << "'";
        return;
    }
    if (sq_gettype(g_vm, -1) != OT_CLOSURE) {
        LogMessage(log, Error) << "Symbol 'main' is not a function in main script '"
                               << mainScript << "'";
        return;
    }
    sq_pushroottable(g_vm);
    for (const std::string& arg : scriptArgs)
        sq_pushstring(g_vm, arg.data(), static_cast<SQInteger>(arg.size()));
    SQInteger params = 1 + static_cast<SQInteger>(scriptArgs.size());
    if (SQ_FAILED(sq_call(g_vm, params, SQFalse, SQTrue))) {
        LogMessage(log, Error) << "Error calling 'main' in main script '" << mainScript
                               << "': " << lastRuntimeError;
    }
}

}  // namespace

HSQUIRRELVM ScriptVM() { return g_vm; }

bool InitScript(Log* log) {
    g_vm = sq_open(1024);
    if (!g_vm) {
        LogMessage(log, Error) << "Failed opening Squirrel VM";
        return false;
    }
    sq_setcompilererrorhandler(g_vm, CompileErrorHandler);
    sq_newclosure(g_vm, RuntimeErrorHandler, 0);
    sq_seterrorhandler(g_vm);
    sq_setprintfunc(g_vm, PrintFunction, PrintFunction);

    sq_pushroottable(g_vm);
    if (SQ_FAILED(sqstd_register_mathlib(g_vm))) {
        FailInit(log, "Failed registering math library");
        return false;
    }
    if (SQ_FAILED(sqstd_register_stringlib(g_vm))) {
        FailInit(log, "Failed registering string library");
        return false;
    }
    RegisterGeometry(g_vm);
    RegisterSystem(g_vm);
    RegisterStreams(g_vm);
    RegisterGraphics(g_vm);
    RegisterAudio(g_vm);
    RegisterInput(g_vm);
    RegisterZStream(g_vm);
    sq_pop(g_vm, 1);
    return true;
}

void ShutdownScript() {
    if (!g_vm) return;
    ReleaseClasses(g_vm);
    sq_close(g_vm);
    g_vm = nullptr;
}

void RunMainScript(const std::string& mainScript, const std::vector<std::string>& scriptArgs,
                   Log* log) {
    if (!g_vm) return;
    SQInteger top = sq_gettop(g_vm);
    LoadResult loaded = LoadMainSource(mainScript, log);
    if (loaded == LoadResult::NotFound) loaded = LoadMainBytecode(mainScript, log);
    if (loaded == LoadResult::NotFound)
        LogMessage(log, Error) << "Main script '" << mainScript << "' not found";
    if (loaded != LoadResult::Loaded) {
        sq_settop(g_vm, top);
        return;
    }
    sq_pushroottable(g_vm);
    if (SQ_FAILED(sq_call(g_vm, 1, SQFalse, SQTrue))) {
        LogMessage(log, Error) << "Error executing main script '" << mainScript
                               << "': " << lastRuntimeError;
        sq_settop(g_vm, top);
        return;
    }
    sq_settop(g_vm, top);
    CallMain(mainScript, scriptArgs, log);
    sq_settop(g_vm, top);
}
