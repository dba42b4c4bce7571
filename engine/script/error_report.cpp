/*
 * Turns a script error into text in two stages. CollectStack copies the frames into an ErrorReport
 * while the stack still exists, and ReportLines later formats that copy without needing the VM.
 * ErrorValueText renders the error value itself and leaves the stack height as it found it.
 */
#include "script/error_report.h"

#include <cstdio>
#include <cstring>

namespace {

const char* PlainTypeName(SQObjectType type) {
    switch (type) {
    case OT_TABLE: return "table";
    case OT_INSTANCE: return "instance";
    case OT_USERDATA: return "userdata";
    default: return "object";  // only these three can have a _tostring
    }
}

}  // namespace

void ErrorReport::clear() {
    frames.clear();
    framesLeftOut = 0;
    compileError.clear();
}

std::string ErrorValueText(HSQUIRRELVM v, SQInteger idx) {
    const SQInteger top = sq_gettop(v);
    // Makes the index absolute, since sq_tostring pushes its result and would shift a relative
    // one: with top 5, -1 becomes 5.
    if (idx < 0) idx = top + idx + 1;
    std::string text;
    const SQChar* s = nullptr;
    SQInteger size = 0;
    if (SQ_SUCCEEDED(sq_tostring(v, idx)) && SQ_SUCCEEDED(sq_getstringandsize(v, -1, &s, &size))) {
        text.assign(s, static_cast<size_t>(size));
    } else {
        HSQOBJECT o;
        sq_resetobject(&o);
        sq_getstackobj(v, idx, &o);
        char plain[64];
        std::snprintf(plain, sizeof plain, "(%s : %p)", PlainTypeName(o._type),
                      static_cast<void*>(o._unVal.pRefCounted));
        text = plain;
    }
    // Drops whatever was pushed; the text is copied by now, as s points into a string the VM owns.
    sq_settop(v, top);
    return text;
}

void CollectStack(HSQUIRRELVM v, SQInteger level, ErrorReport& report) {
    report.frames.clear();
    report.framesLeftOut = 0;
    SQStackInfos info;
    for (; SQ_SUCCEEDED(sq_stackinfos(v, level, &info)); ++level) {
        if (report.frames.size() == ErrorReport::kMaxFrames) {
            // Keeps walking past the limit just to count: 53 frames give 50 stored and
            // framesLeftOut 3.
            ++report.framesLeftOut;
            continue;
        }
        StackFrame frame;
        frame.function = info.funcname ? info.funcname : "unknown";
        // Natives are the frames the language reports without a line, from "NATIVE".
        const bool native = info.line == -1 && info.source && std::strcmp(info.source, "NATIVE") == 0;
        // An empty source marks a native frame for ReportLines, so a null source on a script frame
        // becomes "unknown".
        if (!native) frame.source = info.source ? info.source : "unknown";
        frame.line = static_cast<int32_t>(info.line);
        report.frames.push_back(std::move(frame));
    }
}

std::vector<std::string> ReportLines(const ErrorReport& report) {
    std::vector<std::string> lines;
    for (const StackFrame& frame : report.frames) {
        std::string line = "  at " + frame.function + " (";
        if (frame.source.empty())
            line += "native";
        else if (frame.line >= 0)
            line += frame.source + ":" + std::to_string(frame.line);
        else
            line += frame.source;
        lines.push_back(line + ")");
    }
    if (report.framesLeftOut > 0)
        lines.push_back("  ... " + std::to_string(report.framesLeftOut) + " more");
    if (!report.compileError.empty()) lines.push_back(report.compileError);
    return lines;
}
