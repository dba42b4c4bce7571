#pragma once
#include <string>
#include <vector>
#include <squirrel.h>

class Log;

// The one Squirrel virtual machine of the process and the main-script runner.

// Opens the VM (handlers, print function, math and string libraries, every module's
// script API). Writes its own error line to log on failure.
bool InitScript(Log* log);
// Closes the VM, which releases every native object scripts still hold.
void ShutdownScript();
// Loads <mainScript>.nut, runs its top-level code and calls its `main` with scriptArgs as
// string parameters. Every failure is written to log; nothing is reported to the caller.
void RunMainScript(const std::string& mainScript, const std::vector<std::string>& scriptArgs,
                   Log* log);

// The VM, or null before InitScript / after ShutdownScript.
HSQUIRRELVM ScriptVM();

// Text of the most recent compile error and of the most recent error no script caught.
// Empty at start, never cleared.
extern std::string lastCompileError;
extern std::string lastRuntimeError;
