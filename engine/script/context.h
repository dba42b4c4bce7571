#pragma once
// Everything the engine keeps for one virtual machine: the class objects registration made,
// the error texts and buffers, print output, the scripts RequireScript has run and the
// object format's bookkeeping. It is attached to the VM (shared by all its threads and
// generators, so a native finds it from whichever HSQUIRRELVM it is called with) and goes
// when the VM closes. Nothing of the script side lives in globals, so several VMs can run
// side by side; a binding that needs state of its own adds a member here.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>
#include <squirrel.h>
#include "core/background_flush.h"
#include "core/emergency_exit.h"
#include "script/binding.h"
#include "script/error_report.h"
#include "script/format_buffer.h"
#include "script/object_format.h"

class ScriptContext {
public:
    // The context of the VM (or of any thread of it). Every VM of the engine has one: open
    // VMs with OpenScriptVM.
    static ScriptContext& Of(HSQUIRRELVM v);

    // --- Classes made by registration (CreateClass) ---
    void addClass(const ScriptClass& cls, const HSQOBJECT& handle);
    // The class object of a registered class.
    const HSQOBJECT& classObject(const ScriptClass& cls) const;
    bool hasClass(const ScriptClass& cls) const;
    // Registered classes in order of creation.
    std::vector<const ScriptClass*> classes() const;
    // Drops the references to the class objects (before the VM closes).
    void releaseClasses(HSQUIRRELVM v);

    // --- Errors ---
    // Text of the most recent compile error and of the most recent error no script caught.
    // Empty at start, never cleared.
    std::string lastCompileError;
    std::string lastRuntimeError;
    // The call stack (and compile error) the run-time error handler found for the latest
    // error no script caught, and how many such errors it has handled: a count that did not
    // change over a failed call tells that a script's own handler ran instead.
    ErrorReport lastErrorReport;
    uint64_t handledErrors = 0;
    // The text of the error RequireScript or EvaluateScript raised last for a file that did
    // not compile: the handler adds lastCompileError to that error's report.
    std::string loadCompileFailure;
    // RaiseScriptError's message buffer (512 bytes at first use) and the text it raises.
    FormatBuffer errorBuffer{512};
    std::string errorText;

    // --- Print and error output (output.txt) ---
    FormatBuffer printBuffer{256};
    // Opened in the current directory on the first print and closed when the VM closes.
    // Every line reaches the file within kOutputFlushDelay (core/background_flush.h), so what
    // a game printed survives it hanging or being killed; an emergency exit flushes it too
    // (core/emergency_exit.h). Each line also goes to the copy stream, when one is set
    // (InitScript sets stdout when it is a terminal).
    static constexpr std::chrono::milliseconds kOutputFlushDelay{2};
    void writeOutputLine(const char* text, size_t length);
    void setOutputCopy(std::FILE* stream) { outputCopy_ = stream; }
    // How lines reach output.txt: Soon is the engine's way; the others are the benchmark's
    // twins (bench/engine/print_bench.cpp), a flush at the end of every line and none until
    // the buffer fills.
    enum class OutputFlush { Soon, AtOnce, WhenBufferFills };
    OutputFlush outputFlush = OutputFlush::Soon;

    // --- RequireScript ---
    // Normalised names (without extension) of the scripts RequireScript has run, in order.
    std::vector<std::string> loadedScripts;
    // Scripts whose top-level code RequireScript is running now: requiring one again is a
    // cycle.
    std::vector<std::string> requiring;

    // --- Object format (DumpObject, LoadObject, bytecode loading) ---
    ObjectFormatState objectFormat;

    ~ScriptContext();

private:
    friend HSQUIRRELVM OpenScriptVM(SQInteger);
    ScriptContext() = default;
    ScriptContext(const ScriptContext&) = delete;
    ScriptContext& operator=(const ScriptContext&) = delete;
    static void FlushOutput(void* context);

    struct ClassObject {
        const ScriptClass* cls;
        HSQOBJECT handle;
    };
    std::vector<ClassObject> classes_;
    std::FILE* output_ = nullptr;
    std::unique_ptr<BackgroundFlush> outputFlusher_;  // while output_ is open
    std::FILE* outputCopy_ = nullptr;
    EmergencyFlush outputFlush_{FlushOutput, this};
};

// A new VM with a context attached (null when the VM cannot be opened). Nothing is
// registered yet.
HSQUIRRELVM OpenScriptVM(SQInteger initialStackSize);
// Releases the class objects and closes the VM, which deletes its context.
void CloseScriptVM(HSQUIRRELVM v);
