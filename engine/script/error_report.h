#pragma once
// What the engine tells about an error no script caught: the text of the error value and the
// call stack at the point of the error, collected by the run-time error handler before the
// stack unwinds, for the lines the main-script runner writes after its Error line.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <squirrel.h>

struct StackFrame {
    std::string function;
    std::string source;  // empty for a native function
    int32_t line = -1;   // -1 when unknown (natives, code compiled without line numbers)
};

struct ErrorReport {
    static constexpr size_t kMaxFrames = 50;
    std::vector<StackFrame> frames;  // innermost first, at most kMaxFrames
    size_t framesLeftOut = 0;        // frames beyond those
    std::string compileError;        // the compile error of a failed load, or empty
    void clear();
};

// The value at stack index idx as the language's tostring gives it; when that fails (a
// _tostring that raises or answers no string), the language's plain form, such as
// "(instance : 0x...)".
std::string ErrorValueText(HSQUIRRELVM v, SQInteger idx);

// Fills report.frames (and framesLeftOut) with the frames from level upward (0 is the
// running function).
void CollectStack(HSQUIRRELVM v, SQInteger level, ErrorReport& report);

// The lines that follow the runner's Error line: "  at FUNCTION (SOURCE:LINE)" per frame
// ("  at NAME (native)" for natives), "  ... N more", then the compile error.
std::vector<std::string> ReportLines(const ErrorReport& report);
