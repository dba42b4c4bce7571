/*
 * Opens a VM with the engine's bindings registered, runs source text in it, and copies bytes
 * between blobs and strings for the tests.
 */
#include "script_vm.h"

#include <cstring>
#include "script/binding.h"
#include "script/context.h"
#include "script/register.h"

ScriptVM::ScriptVM() : v_(OpenScriptVM(1024)) {
    sq_pushroottable(v_);
    RegisterGeometry(v_);
    RegisterSystem(v_);
    RegisterStreams(v_);
    RegisterGraphics(v_);  // Canvas and Texture payloads; no window is opened
    RegisterZStream(v_);
    sq_pop(v_, 1);
}

ScriptVM::~ScriptVM() {
    CloseScriptVM(v_);
}

bool ScriptVM::run(const std::string& source) {
    if (SQ_FAILED(sq_compilebuffer(v_, source.data(), SQInteger(source.size()), "test", SQFalse)))
        return false;
    sq_pushroottable(v_);
    const bool ok = SQ_SUCCEEDED(sq_call(v_, 1, SQTrue, SQFalse));
    // After success the closure lies under the result, after failure it is on top. Removing it
    // means a successful run adds exactly one value and a failed one none.
    sq_remove(v_, ok ? -2 : -1);
    return ok;
}

Ref<Blob> BlobOf(const std::string& bytes) {
    Ref<Blob> blob = NewBlob(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(blob->data(), bytes.data(), bytes.size());
    return blob;
}

std::string BytesOf(const Blob* blob) {
    return std::string(reinterpret_cast<const char*>(blob->data()), size_t(blob->size()));
}
