// Script class ZStream: zlib compression and decompression of blobs fed in several calls.
#include <cstdio>
#include "io/stream_binding.h"
#include "io/zstream.h"
#include "script/register.h"

namespace {

SQInteger constructor(HSQUIRRELVM v) {
    Args args(v);
    // Checks the class alone, since a new instance has no native object yet and self() would
    // refuse it.
    args.selfIsInstance(kZStreamType);
    if (args.failed()) return args.error();
    // adopt takes over the creator's reference and AttachObject passes it on to the instance, so
    // no further ref() is needed.
    AttachObject(v, Ref<ZStream>::adopt(new ZStream()));
    return 0;
}

SQInteger getBufferSize(HSQUIRRELVM v) {
    Args args(v);
    ZStream* self = args.self<ZStream>(kZStreamType);
    if (args.failed()) return args.error();
    sq_pushinteger(v, self->chunkSize());
    return 1;
}

SQInteger setBufferSize(HSQUIRRELVM v) {
    Args args(v);
    ZStream* self = args.self<ZStream>(kZStreamType);
    args.exactCount(1);
    SQInteger size = args.integer(1, "size");
    args.check(size >= 1, "Invalid size");
    if (args.failed()) return args.error();
    // Sizes from 1 to 31 pass the check above but leave the buffer as it was, because setChunkSize
    // ignores anything below kMinChunkSize.
    self->setChunkSize(size);
    return 0;
}

using Operation = bool (ZStream::*)(const uint8_t*, int32_t, Blob*);

// compress(data [, out]) and decompress(data [, out]): the output blob, out itself if given.
template <Operation Run>
SQInteger Process(HSQUIRRELVM v, const char* failure) {
    Args args(v);
    ZStream* self = args.self<ZStream>(kZStreamType);
    args.atLeast(1);
    Blob* data = args.instance<Blob>(1, "data", kBlobType);
    Blob* out = args.has(2) ? args.instance<Blob>(2, "out", kBlobType) : nullptr;
    // instance() gives null after a failure, so data is tested before its size is read. check()
    // does nothing once an error is raised, which keeps the earlier message.
    args.check(data && data->size() > 0, "Empty input data");
    if (args.failed()) return args.error();
    // Set only when the script gave no output blob. It owns the new blob until the function
    // returns, also on failure, and tells below which result to push.
    Ref<Blob> fresh;
    if (!out) {
        fresh = NewBlob(0);
        out = fresh.get();
    }
    if (!(self->*Run)(data->data(), data->size(), out)) return RaiseScriptError(v, "%s", failure);
    // A new blob needs an instance around it. Otherwise the script gets back the very instance it
    // passed: stack slot 1 is the object itself, so argument 2 lies in slot 3.
    if (fresh)
        PushBlob(v, out);
    else
        sq_push(v, 3);
    return 1;
}

SQInteger compress(HSQUIRRELVM v) { return Process<&ZStream::CompressInto>(v, "Error compressing"); }
SQInteger decompress(HSQUIRRELVM v) {
    return Process<&ZStream::DecompressInto>(v, "Error decompressing");
}

// finish([out]): what the codec still holds, then the stream ends.
SQInteger finish(HSQUIRRELVM v) {
    Args args(v);
    ZStream* self = args.self<ZStream>(kZStreamType);
    Blob* out = args.has(1) ? args.instance<Blob>(1, "out", kBlobType) : nullptr;
    if (args.failed()) return args.error();
    Ref<Blob> fresh;
    if (!out) {
        fresh = NewBlob(0);
        out = fresh.get();
    }
    // Fails on an idle object, so a script cannot finish twice in a row without feeding data in
    // between.
    if (!self->FinishInto(out)) return RaiseScriptError(v, "Error finishing");
    // As in Process, but out is argument 1 here and therefore lies in slot 2.
    if (fresh)
        PushBlob(v, out);
    else
        sq_push(v, 2);
    return 1;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    ZStream* self = args.self<ZStream>(kZStreamType);
    if (args.failed()) return args.error();
    // Both buffers fit a 64-bit address: 16 digits plus the terminator in address, and 21 + 16 + 2
    // = 39 characters in text. So n is the real length of the string.
    char address[24], text[64];
    int n = std::snprintf(text, sizeof text, "<ZStream instance at %s)>",
                          FormatAddress(self, address, sizeof address));
    sq_pushstring(v, text, n);
    return 1;
}

const FunctionEntry kMethods[] = {
    {"constructor", constructor},
    {"getBufferSize", getBufferSize},
    {"setBufferSize", setBufferSize},
    {"compress", compress},
    {"decompress", decompress},
    {"finish", finish},
    {"_typeof", TypeOf<kZStreamType>},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

}  // namespace

// No base class: a ZStream works on blobs and has none of the Stream methods.
const ScriptClass ZStreamClass{kZStreamType, nullptr, 0, kMethods, nullptr, nullptr};

void RegisterZStream(HSQUIRRELVM v) {
    static const ScriptClass* const kClasses[] = {&ZStreamClass, nullptr};
    RegisterModule(v, kClasses, nullptr, nullptr);
}
