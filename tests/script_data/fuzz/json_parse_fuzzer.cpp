// JSON text of any kind: ParseJson either pushes exactly one value or leaves the stack as
// it was; whatever it builds can be stringified again.
#include <cstdlib>
#include <string>
#include "script/json_reader.h"
#include "script/json_writer.h"
#include "script_vm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ScriptVM vm;
    HSQUIRRELVM v = vm.vm();
    const SQInteger top = sq_gettop(v);
    const bool ok = ParseJson(v, reinterpret_cast<const char*>(data), size);
    if (sq_gettop(v) != top + (ok ? 1 : 0)) std::abort();
    if (ok) {
        std::string text;
        if (!AppendJsonValue(v, -1, text)) std::abort();
    }
    sq_settop(v, top);
    return 0;
}
