// Object-format bytes of any kind: ReadObject either pushes exactly one value or leaves the
// stack as it was; a value read back is written again without trouble.
#include <cstdlib>
#include "core/refcounted.h"
#include "script/object_format.h"
#include "script_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptVM vm;
    if (size > (1u << 20)) return 0;
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    Ref<Blob> in = BlobOf(std::string(reinterpret_cast<const char*>(data), size));
    const bool ok = ReadObject(v, in.get());
    if (sq_gettop(v) != top + (ok ? 1 : 0)) std::abort();
    if (ok) {
        Ref<Blob> out = NewBlob(0);
        WriteObject(v, -1, out.get());
        if (sq_gettop(v) != top + 1) std::abort();
    }
    sq_settop(v, top);
    return 0;
}
