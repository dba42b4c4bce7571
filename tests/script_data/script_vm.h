#pragma once
// A VM with the engine's geometry, system, stream, graphics and ZStream classes registered, for
// native tests (no window: a Texture cannot be made).
#include <string>
#include <squirrel.h>
#include "io/blob.h"

class ScriptVM {
public:
    ScriptVM();
    ~ScriptVM();
    ScriptVM(const ScriptVM&) = delete;
    ScriptVM& operator=(const ScriptVM&) = delete;
    HSQUIRRELVM vm() const { return v_; }
    // Compiles and runs source with the root table as this; leaves its result pushed.
    bool run(const std::string& source);

private:
    HSQUIRRELVM v_;
};

// A blob holding bytes, position 0.
Ref<Blob> BlobOf(const std::string& bytes);
// Bytes of a blob from its start.
std::string BytesOf(const Blob* blob);
