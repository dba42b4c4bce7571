// Script class Blob: a growable byte array that is also a Stream.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>
#include "core/out_of_memory.h"
#include "io/stream_binding.h"
#include "script/payload.h"

namespace {

// Payloads above this are read in pieces, so a damaged or hostile size costs no more memory
// than the data really there.
constexpr int32_t kLoadChunk = 1 << 20;

// Takes a 64-bit size so that the limit is tested before the value is narrowed to the int32_t that
// NewBlob receives; a larger size throws OutOfMemory. With size 0 the copy is skipped, so data may
// then be null.
Ref<Blob> NewBlobCopy(const uint8_t* data, int64_t size) {
    if (size > Blob::kMaxCapacity) throw OutOfMemory();
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(size));
    if (size > 0) std::memcpy(blob->data(), data, static_cast<size_t>(size));
    return blob;
}

// Only the class of self is checked, because the native Blob is attached as the last step, after
// the arguments have passed. The default value of -1 means no fill, as does any negative value;
// otherwise the low byte fills the blob, so 256 fills with 0.
SQInteger constructor(HSQUIRRELVM v) {
    Args args(v);
    args.selfIsInstance(kBlobType);
    SQInteger size = args.optInteger(1, "size", 0);
    SQInteger value = args.optInteger(2, "value", -1);
    args.check(size >= 0, "Invalid size");
    if (args.failed()) return args.error();
    Ref<Blob> blob = NewBlob(size);
    if (value >= 0 && size > 0) std::memset(blob->data(), value & 0xFF, size);
    AttachObject(v, std::move(blob));
    return 0;
}

SQInteger getSize(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    sq_pushinteger(v, self->size());
    return 1;
}

SQInteger getCapacity(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    sq_pushinteger(v, self->capacity());
    return 1;
}

// Gives up the buffer itself, unlike reset, which keeps the size and overwrites the bytes.
SQInteger clear(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    self->releaseBuffer();
    return 0;
}

// Here a negative value is a fill like any other: -1 writes 255 to each byte, while the
// constructor takes -1 as no fill. An empty blob is left alone, since it may have no buffer to
// write to.
SQInteger reset(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    SQInteger value = args.optInteger(1, "value", 0);
    if (args.failed()) return args.error();
    if (self->size() > 0) std::memset(self->data(), value & 0xFF, self->size());
    return 0;
}

SQInteger resize(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(1);
    SQInteger size = args.integer(1, "size");
    args.check(size >= 0, "Invalid size");
    if (args.failed()) return args.error();
    self->setSize(size);
    return 0;
}

// Raises the size to the present capacity, so the spare room becomes readable and writable by
// index. This method does not set the bytes that this exposes.
SQInteger bloat(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    self->setSize(self->capacity());
    return 0;
}

SQInteger reserve(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(1);
    SQInteger size = args.integer(1, "size");
    args.check(size >= 0, "Invalid size");
    if (args.failed()) return args.error();
    // Only room is requested here; resize is the method that sets the size directly.
    GrowBlob(self, size);
    return 0;
}

SQInteger doubleCapacity(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    // Doubled in 64 bits, since a capacity of 2^30 or more would overflow int32_t. A capacity of 0
    // stays 0 when doubled, so this requests no room for a blob without any.
    GrowBlob(self, int64_t(self->capacity()) * 2);
    return 0;
}

SQInteger assign(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(1);
    Blob* other = args.instance<Blob>(1, "blob", kBlobType);
    if (args.failed()) return args.error();
    // Assigning a blob to itself changes nothing, and returning here also keeps memcpy from
    // getting the same range as source and target.
    if (other == self) return 0;
    // An empty source drops the buffer, as clear does, so the copy below runs with at least one
    // byte.
    if (other->size() == 0) {
        self->releaseBuffer();
        return 0;
    }
    self->setSize(other->size());
    std::memcpy(self->data(), other->data(), other->size());
    return 0;
}

SQInteger append(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(1);
    Blob* other = args.instance<Blob>(1, "blob", kBlobType);
    if (args.failed()) return args.error();
    // Both sizes are read before anything grows. When other is self, its size changes with
    // setSize: appending a 3-byte blob to itself must copy 3 bytes to offset 3, not 6.
    int32_t added = other->size();
    if (added == 0) return 0;
    int32_t oldSize = self->size();
    // Summed in 64 bits, so two large sizes cannot overflow before GrowBlob sees the total.
    GrowBlob(self, int64_t(oldSize) + added);
    self->setSize(oldSize + added);
    // For a blob appended to itself the source is the (possibly moved) first half.
    std::memcpy(self->data() + oldSize, other->data(), added);
    return 0;
}

// Builds a new blob and leaves both operands as they were, so a blob can be joined with itself. It
// starts as a copy of self and grows only if other has bytes: 3 and 2 bytes give 5, with the
// second part written at offset 3. It also serves as the + operator through _add.
SQInteger concat(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(1);
    Blob* other = args.instance<Blob>(1, "blob", kBlobType);
    if (args.failed()) return args.error();
    int64_t total = int64_t(self->size()) + other->size();
    Ref<Blob> result = NewBlobCopy(self->data(), self->size());
    if (other->size() > 0) {
        GrowBlob(result.get(), total);
        result->setSize(static_cast<int32_t>(total));
        std::memcpy(result->data() + self->size(), other->data(), other->size());
    }
    PushBlob(v, result.get());
    return 1;
}

// Reverses the byte order of each Width-byte group in place. With Width 4, 8 bytes become 3 2 1 0
// 7 6 5 4 by old index. A size that is not a multiple of Width, such as 10, leaves the whole blob
// unchanged and raises no error.
template <int Width>
SQInteger swap(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    uint8_t* data = self->data();
    int32_t size = self->size();
    if (!data || size % Width != 0) return 0;
    for (int32_t i = 0; i < size; i += Width) std::reverse(data + i, data + i + Width);
    return 0;
}

SQInteger toString(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    // The length is passed explicitly, so zero bytes inside the blob stay part of the string.
    sq_pushstring(v, self->size() > 0 ? reinterpret_cast<const char*>(self->data()) : "",
                  self->size());
    return 1;
}

// An integer key reads one byte as 0 to 255, and a string key reads size or capacity. Indexes are
// bounded by size, not capacity: a blob of size 4 and capacity 16 accepts 0 to 3. Anything else is
// reported as a missing member.
SQInteger metaGet(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(1);
    if (args.failed()) return args.error();
    if (args.typeOf(1) == OT_INTEGER) {
        SQInteger index = args.integer(1, "index");
        if (index < 0 || index >= self->size()) return ThrowMissingMember(v);
        sq_pushinteger(v, self->data()[index]);
        return 1;
    }
    const char* key = args.string(1, "index");
    if (args.failed()) return args.error();
    if (std::strcmp(key, "size") == 0) {
        sq_pushinteger(v, self->size());
        return 1;
    }
    if (std::strcmp(key, "capacity") == 0) {
        sq_pushinteger(v, self->capacity());
        return 1;
    }
    return ThrowMissingMember(v);
}

// Mirrors metaGet, except that capacity cannot be set and counts as a missing member. A byte keeps
// the low 8 bits of the value, so 300 stores 44 and -1 stores 255. Writing past the end does not
// grow the blob; setting size does.
SQInteger metaSet(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(2);
    if (args.failed()) return args.error();
    if (args.typeOf(1) == OT_INTEGER) {
        SQInteger index = args.integer(1, "index");
        if (index < 0 || index >= self->size()) return ThrowMissingMember(v);
        SQInteger value = args.integer(2, "value");
        if (args.failed()) return args.error();
        self->data()[index] = static_cast<uint8_t>(value & 0xFF);
        return 0;
    }
    const char* key = args.string(1, "index");
    if (args.failed()) return args.error();
    if (std::strcmp(key, "size") != 0) return ThrowMissingMember(v);
    SQInteger size = args.integer(2, "value");
    args.check(size >= 0, "Invalid size");
    if (args.failed()) return args.error();
    self->setSize(size);
    return 0;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    if (args.failed()) return args.error();
    char address[32];
    char text[128];
    // The fixed text takes 42 characters, the address at most 31 and the two numbers at most 11
    // each, 95 in all. The text therefore fits, and n is its true length.
    int n = std::snprintf(text, sizeof text, "<Blob instance at %s (size = %d, capacity = %d)>",
                          FormatAddress(self, address, sizeof address), self->size(),
                          self->capacity());
    sq_pushstring(v, text, n);
    return 1;
}

SQInteger metaNexti(HSQUIRRELVM v) {
    Args args(v);
    Blob* self = args.self<Blob>(kBlobType);
    args.exactCount(1);
    if (args.failed()) return args.error();
    return PushNextIndex(args, self->size());
}

// Squirrel calls this on the new instance with the original as the argument. The clone gets its
// own bytes, so later changes to one do not show in the other. Only the size is passed on, not the
// original's spare capacity.
SQInteger metaCloned(HSQUIRRELVM v) {
    Args args(v);
    args.selfIsInstance(kBlobType);
    args.exactCount(1);
    Blob* original = args.instance<Blob>(1, "original", kBlobType);
    if (args.failed()) return args.error();
    AttachObject(v, NewBlobCopy(original->data(), original->size()));
    return 0;
}

SQInteger fromString(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger length = 0;
    const char* text = args.string(1, "str", &length);
    if (args.failed()) return args.error();
    // Uses the length reported for the string, so embedded zero bytes are copied too.
    Ref<Blob> blob = NewBlobCopy(reinterpret_cast<const uint8_t*>(text), length);
    PushBlob(v, blob.get());
    return 1;
}

// Writes the class name, the size as an i32, then the bytes; an empty blob ends after the size.
// Write failures are checked once, after the last write.
SQInteger metaDump(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = nullptr;
    Blob* blob = BeginDumpOf<Blob>(args, kBlobType, &stream);
    if (args.failed()) return args.error();
    const uint8_t* data = blob->data();
    const int32_t size = blob->size();
    std::vector<uint8_t> copy;
    if (static_cast<IStream*>(blob) == stream && size > 0) {
        // Dumping a blob into itself changes it as it goes: write what it held before.
        copy.assign(data, data + size);
        data = copy.data();
    }
    PayloadWriter out(stream);
    out.className("Blob");
    out.i32(size);
    if (size > 0) out.bytes(data, size);
    if (!out.ok()) return RaiseScriptError(v, "Write error");
    return 0;
}

// Reads from the size onward, the part that metaDump writes after the class name. A size of
// 2,621,440 arrives as pieces of 1,048,576, 1,048,576 and 524,288 bytes. The blob is pushed only
// once complete, so a short read raises an error and yields no partial blob.
SQInteger metaLoad(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = BeginLoad(args);
    if (args.failed()) return args.error();
    PayloadReader in(stream);
    int32_t size = in.i32();
    if (!in.ok()) return RaiseScriptError(v, "Read error");
    if (size < 0) return RaiseScriptError(v, "Invalid size");
    Ref<Blob> blob = NewBlob(std::min(size, kLoadChunk));
    int32_t done = 0;
    while (done < size) {
        int32_t piece = std::min(size - done, kLoadChunk);
        // Must come before data() is taken for the read, since growing may move the buffer.
        blob->setSize(done + piece);
        if (!in.bytes(blob->data() + done, piece)) return RaiseScriptError(v, "Read error");
        done += piece;
    }
    PushBlob(v, blob.get());
    return 1;
}

// _add shares concat, and the three swap names are instances of one template. The null pair closes
// the table, so new entries go above it.
const FunctionEntry kMethods[] = {
    {"constructor", constructor},
    {"getSize", getSize},
    {"getCapacity", getCapacity},
    {"clear", clear},
    {"reset", reset},
    {"resize", resize},
    {"bloat", bloat},
    {"reserve", reserve},
    {"doubleCapacity", doubleCapacity},
    {"assign", assign},
    {"append", append},
    {"concat", concat},
    {"swap2", swap<2>},
    {"swap4", swap<4>},
    {"swap8", swap<8>},
    {"toString", toString},
    {"_add", concat},
    {"_get", metaGet},
    {"_set", metaSet},
    {"_typeof", TypeOf<kBlobType>},
    {"_tostring", metaTostring},
    {"_nexti", metaNexti},
    {"_cloned", metaCloned},
    {nullptr, nullptr}};

// _load stands here because it creates the blob and has no instance to be called on.
const FunctionEntry kStatics[] = {
    {"FromString", fromString},
    {"_dump", metaDump},
    {"_load", metaLoad},
    {nullptr, nullptr}};

}  // namespace

const ScriptClass BlobClass{kBlobType, &StreamClass, 0, kMethods, kStatics, nullptr};
