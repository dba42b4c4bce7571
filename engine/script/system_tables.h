#pragma once
// Global functions that RegisterSystem installs after the system functions, in this order.
#include "script/binding.h"

// CompileString, CompileBlob, CompileStream, EvaluateScript, RequireScript, GetLoadedScripts.
extern const FunctionEntry kLoadingFunctions[];
// JSONStringify, JSONParse.
extern const FunctionEntry kJsonFunctions[];
// DumpObject, LoadObject.
extern const FunctionEntry kObjectFunctions[];
// Registered after the constants: GetLastCompileError.
extern const FunctionEntry kCompileErrorFunctions[];
