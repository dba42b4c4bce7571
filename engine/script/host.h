#pragma once
#include <string>
#include <vector>
#include <squirrel.h>

class Log;

// A Squirrel virtual machine set up as the engine's script host, and the main-script runner.
// The driver owns one host; tests and tools may open several side by side, each VM with its
// own state (script/context.h).
class ScriptHost {
public:
    ScriptHost() = default;
    ~ScriptHost();  // shuts the VM down if it is still open
    ScriptHost(const ScriptHost&) = delete;
    ScriptHost& operator=(const ScriptHost&) = delete;

    // The VM, or null before InitScript and after ShutdownScript.
    HSQUIRRELVM vm() const { return vm_; }

private:
    friend bool InitScript(ScriptHost& host, Log* log);
    friend void ShutdownScript(ScriptHost& host);
    HSQUIRRELVM vm_ = nullptr;
};

// Opens the host's VM: compile-error and run-time error handlers, the print function
// (output.txt), the math and string libraries and every module's script API. Writes its own
// error line to log on failure.
bool InitScript(ScriptHost& host, Log* log);
// Closes the VM, which releases every native object scripts still hold and closes
// output.txt. Does nothing when the VM is not open.
void ShutdownScript(ScriptHost& host);
// Stops the script that runs in the host's VM: it ends with the uncatchable error
// "Interrupted" at its next loop iteration or call (sq_interrupt), and every script run after
// it fails the same way. Safe from any thread while the VM is open; nothing without a VM.
void InterruptScript(ScriptHost& host);
// Loads <mainScript>.nut (or .nutc), runs its top-level code and calls its `main` with
// scriptArgs as string parameters. Every failure is written to log; nothing is reported to
// the caller.
void RunMainScript(ScriptHost& host, const std::string& mainScript,
                   const std::vector<std::string>& scriptArgs, Log* log);
