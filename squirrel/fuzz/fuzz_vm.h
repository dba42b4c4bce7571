// Shared set-up of the Squirrel fuzz targets.
#pragma once
#include <string>
#include "squirrel.h"

// A VM with the base, math and string libraries whose output goes nowhere.
HSQUIRRELVM OpenFuzzVM();

// Sets the VM's step budget, which ends every run whatever the code, and enables line
// information with a native debug hook that raises an error after a budget of line events
// (so the hook paths are fuzzed too).
void StartBudgets(HSQUIRRELVM v);

// While on, allocations fail (std::bad_alloc) past 256 MB more live than at the call, or past
// 512 MB allocated since it; the VM reports them as "out of memory". On only around script runs:
// the fuzz loop and sq_close must never see a failing allocation.
void LimitMemory(bool on);

// Calls the closure on top of the stack with the root table as this, under LimitMemory.
void RunLimited(HSQUIRRELVM v);

// Writes the closure on top of the stack into out; returns whether the writer accepted it.
bool WriteClosureBytes(HSQUIRRELVM v, std::string& out);

// Reads a closure from data (pushing it on success); consumed receives the bytes taken.
bool ReadClosureBytes(HSQUIRRELVM v, const uint8_t* data, size_t size, size_t& consumed);

// Stops the process with a message: a broken invariant the fuzzer must report.
[[noreturn]] void FuzzFail(const char* what);
