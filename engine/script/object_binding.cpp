// DumpObject and LoadObject: script values to and from streams in the engine's object format.
#include "io/stream_binding.h"
#include "script/object_format.h"
#include "script/system_tables.h"

namespace {

// DumpObject(object, stream): writes one value of any kind.
SQInteger dumpObject(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    IStream* stream = args.instance<IStream>(2, "stream", kStreamType);
    args.check(stream && stream->isOpen() && stream->isWriteable(), "Invalid stream");
    if (args.failed()) return args.error();
    if (!WriteObject(v, 2, stream)) return RaiseScriptError(v, "Error serializing");
    return 0;
}

// LoadObject(stream): the next value of the stream, which is left just after it.
SQInteger loadObject(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    args.check(stream && stream->isOpen() && stream->isReadable(), "Invalid stream");
    if (args.failed()) return args.error();
    if (!ReadObject(v, stream)) return RaiseScriptError(v, "Error deserializing");
    return 1;
}

}  // namespace

const FunctionEntry kObjectFunctions[] = {
    {"DumpObject", dumpObject},
    {"LoadObject", loadObject},
    {nullptr, nullptr}};
