/*
 * Ties a ScriptContext to the lifetime of its VM and implements its class registry and print log.
 * OpenScriptVM stores the context in the VM's shared foreign pointer, where Of finds it, and sets
 * the hook that deletes it as the VM closes. CloseScriptVM releases the class handles before
 * sq_close, because sq_release needs a live VM.
 */
#include "script/context.h"

#include "core/rewrite_file.h"

namespace {

// Deletes the context once the VM has released every object (and so every native object
// whose release might still have looked at it).
SQInteger DeleteContext(SQUserPointer context, SQInteger) {
    delete static_cast<ScriptContext*>(context);
    return 0;
}

}  // namespace

ScriptContext& ScriptContext::Of(HSQUIRRELVM v) {
    return *static_cast<ScriptContext*>(sq_getsharedforeignptr(v));
}

ScriptContext::~ScriptContext() {
    outputFlusher_.reset();  // before the file it flushes
    if (output_) std::fclose(output_);
}

void ScriptContext::addClass(const ScriptClass& cls, const HSQOBJECT& handle) {
    classes_.push_back({&cls, handle});
}

const HSQOBJECT& ScriptContext::classObject(const ScriptClass& cls) const {
    // Matches by descriptor address, not by name or tag, so a copy of a ScriptClass would not be
    // found.
    for (const ClassObject& c : classes_)
        if (c.cls == &cls) return c.handle;
    static const HSQOBJECT kNone = [] {
        HSQOBJECT none;
        sq_resetobject(&none);
        return none;
    }();
    return kNone;  // an unregistered class: pushing it pushes null
}

bool ScriptContext::hasClass(const ScriptClass& cls) const {
    for (const ClassObject& c : classes_)
        if (c.cls == &cls) return true;
    return false;
}

std::vector<const ScriptClass*> ScriptContext::classes() const {
    std::vector<const ScriptClass*> list;
    for (const ClassObject& c : classes_) list.push_back(c.cls);
    return list;
}

void ScriptContext::releaseClasses(HSQUIRRELVM v) {
    // Gives back the reference behind each handle; clearing the list afterwards makes later
    // lookups yield null instead of a released object.
    for (ClassObject& c : classes_) sq_release(v, &c.handle);
    classes_.clear();
}

void ScriptContext::writeOutputLine(const char* text, size_t length) {
    if (outputCopy_) {
        std::fwrite(text, 1, length, outputCopy_);
        std::fputc('\n', outputCopy_);
    }
    // The copy stream, if set, has its line by now, so a failed open loses the line only from
    // output.txt.
    if (!output_) {
        output_ = OpenForRewrite("output.txt", "wb");
        if (!output_) return;  // the next line tries again
        outputFlusher_ = std::make_unique<BackgroundFlush>(output_, kOutputFlushDelay);
    }
    std::fwrite(text, 1, length, output_);
    std::fputc('\n', output_);
    if (outputFlush == OutputFlush::Soon)
        outputFlusher_->written();
    else if (outputFlush == OutputFlush::AtOnce)
        std::fflush(output_);
}

void ScriptContext::FlushOutput(void* context) {
    // Null until the first successful open, so a flush before any print does nothing.
    std::FILE* output = static_cast<ScriptContext*>(context)->output_;
    if (output) std::fflush(output);
}

HSQUIRRELVM OpenScriptVM(SQInteger initialStackSize) {
    HSQUIRRELVM v = sq_open(initialStackSize);
    if (!v) return nullptr;
    sq_setsharedforeignptr(v, new ScriptContext());
    sq_setsharedreleasehook(v, DeleteContext);
    return v;
}

void CloseScriptVM(HSQUIRRELVM v) {
    if (!v) return;
    ScriptContext::Of(v).releaseClasses(v);
    sq_close(v);
}
