// Script class Stream, the base of Blob and File: state, positioning, raw reads and writes
// through blobs, typed numbers and strings.
#include <cstring>
#include <vector>
#include "core/out_of_memory.h"
#include "io/filesystem_binding.h"
#include "io/stream_binding.h"
#include "script/payload.h"
#include "script/register.h"

namespace {

// Endian codes 'b', 'h' and 'l' are all accepted; numbers travel little-endian for each.
bool IsEndian(SQInteger code) { return code == 98 || code == 104 || code == 108; }

// A row says how many bytes travel for a type code and how they turn back into a number. isSigned
// only changes the result for widths 1 and 2, because a 4-byte integer is cast to int32_t either
// way; isFloat is tested before the width.
struct NumberType {
    SQInteger code;
    int32_t bytes;
    bool isSigned;
    bool isFloat;
};

const NumberType kNumberTypes[] = {
    {98, 1, false, false},   // b
    {99, 1, true, false},    // c
    {115, 2, true, false},   // s
    {119, 2, false, false},  // w
    {105, 4, true, false},   // i
    {102, 4, true, true},    // f
};

// Gives null for an unknown code, which both callers turn into "Invalid type". The pointer refers
// to the constant table, so it needs no release.
const NumberType* FindNumberType(SQInteger code) {
    for (const NumberType& type : kNumberTypes)
        if (type.code == code) return &type;
    return nullptr;
}

// The member pointer is a template argument, so an instantiation has the plain native-function
// signature that the method table needs. It also serves flush, where the bool is the outcome of an
// action rather than a state.
template <bool (IStream::*Query)()>
SQInteger queryBool(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    if (args.failed()) return args.error();
    sq_pushbool(v, (self->*Query)());
    return 1;
}

SQInteger close(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    if (args.failed()) return args.error();
    // The bool from close() is dropped; the script gets no return value and no error.
    self->close();
    return 0;
}

SQInteger tell(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    if (args.failed()) return args.error();
    sq_pushinteger(v, self->tell());
    return 1;
}

SQInteger seek(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    args.atLeast(1);
    SQInteger offset = args.integer(1, "offset");
    SQInteger origin = args.optInteger(2, "origin", IStream::BEG);
    if (args.failed()) return args.error();
    // A refused seek comes back to the script as false and is not raised, unlike a short read or
    // write.
    sq_pushbool(v, self->seek(offset, origin));
    return 1;
}

SQInteger read(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    args.exactCount(1);
    SQInteger size = args.integer(1, "size");
    // The sign is checked before NewBlob sees the size. If integer() has already failed it
    // returned 0, which passes here, and the first error stays the one reported.
    args.check(size >= 0, "Invalid size");
    if (args.failed()) return args.error();
    Ref<Blob> blob = NewBlob(size);
    // A size of 0 gives an empty blob without calling the stream. On a short read the Ref frees
    // the blob as the function returns; on success PushBlob adds the instance's own reference, so
    // the blob outlives the Ref.
    if (size > 0 && self->read(blob->data(), size) != size)
        return RaiseScriptError(v, "Read error");
    PushBlob(v, blob.get());
    return 1;
}

SQInteger write(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    args.atLeast(1);
    Blob* blob = args.instance<Blob>(1, "blob", kBlobType);
    SQInteger offset = args.optInteger(2, "offset", 0);
    SQInteger count = args.optInteger(3, "count", -1);
    if (args.failed()) return args.error();
    int32_t size = blob->size();
    // This comes before the range checks, so writing from an empty blob does nothing even with an
    // offset that would otherwise be refused.
    if (size == 0 || count == 0) return 0;
    if (offset < 0 || offset >= size) return RaiseScriptError(v, "Invalid offset");
    // A negative count means "up to the end": with size 10 and offset 4 it becomes 6. An explicit
    // count of 7 gives 11 > 10 and is refused. The sum is taken in 64 bits because offset 4 plus a
    // count near 2^31 would overflow 32.
    if (count < 0)
        count = size - offset;
    else if (int64_t(offset) + count > size)
        return RaiseScriptError(v, "Invalid count");
    const uint8_t* source = blob->data() + offset;
    // Declared outside the branch so that the copied bytes are still alive when write() reads
    // them.
    std::vector<uint8_t> copy;
    if (static_cast<IStream*>(blob) == self) {
        // Writing a blob into itself may move its buffer: write what it held before.
        copy.assign(source, source + count);
        source = copy.data();
    }
    if (self->write(source, count) != count) return RaiseScriptError(v, "Write error");
    return 0;
}

SQInteger readNumber(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    args.atLeast(1);
    SQInteger code = args.integer(1, "type");
    SQInteger endian = args.optInteger(2, "endian", 108);
    args.check(IsEndian(endian), "Invalid endian");
    const NumberType* type = FindNumberType(code);
    args.check(type != nullptr, "Invalid type");
    if (args.failed()) return args.error();
    // Zero-filled because the narrow types fill only the first one or two bytes while DecodeU32
    // takes four.
    uint8_t raw[4] = {0, 0, 0, 0};
    if (self->read(raw, type->bytes) != type->bytes) return RaiseScriptError(v, "Read error");
    uint32_t bits = DecodeU32(raw);
    if (type->isFloat) {
        sq_pushfloat(v, BitsToFloat(bits));
        return 1;
    }
    int32_t value;
    // Narrowing first and widening afterwards decides the sign. The bytes FE FF decode to
    // 0x0000FFFE: type 's' gives -2, type 'w' gives 65534.
    switch (type->bytes) {
        case 1: value = type->isSigned ? int32_t(int8_t(bits)) : int32_t(uint8_t(bits)); break;
        case 2: value = type->isSigned ? int32_t(int16_t(bits)) : int32_t(uint16_t(bits)); break;
        default: value = int32_t(bits); break;
    }
    sq_pushinteger(v, value);
    return 1;
}

SQInteger writeNumber(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    args.atLeast(2);
    SQInteger code = args.integer(1, "type");
    // The script type of the value picks the path: an integer is written in the width of its type
    // code, anything else has to pass as a float.
    bool isInteger = args.typeOf(2) == OT_INTEGER;
    SQInteger integer = 0;
    SQFloat number = 0.0f;
    if (isInteger)
        integer = args.integer(2, "number");
    else
        number = args.number(2, "number");
    SQInteger endian = args.optInteger(3, "endian", 108);
    args.check(IsEndian(endian), "Invalid endian");
    if (args.failed()) return args.error();
    // These defaults describe a float, sent as the four bytes of its bit pattern; the integer
    // branch replaces both.
    int32_t bytes = 4;
    uint32_t bits = FloatBits(number);
    if (isInteger) {
        const NumberType* type = FindNumberType(code);
        if (!type || type->isFloat) return RaiseScriptError(v, "Invalid type");
        bytes = type->bytes;
        // The value is not range-checked: the low bytes are what gets written. 300 (0x12C) with
        // type 'b' writes 0x2C, which reads back as 44.
        bits = static_cast<uint32_t>(integer);
    }
    uint8_t raw[4];
    EncodeU32(bits, raw);
    if (self->write(raw, bytes) != bytes) return RaiseScriptError(v, "Write error");
    return 0;
}

SQInteger readString(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    args.exactCount(1);
    SQInteger length = args.integer(1, "length");
    args.check(length >= 0, "Invalid length");
    if (args.failed()) return args.error();
    if (length == 0) {
        sq_pushstring(v, "", 0);
        return 1;
    }
    // Strings share the blob limit, so every oversized request fails the same way.
    if (length > Blob::kMaxCapacity) throw OutOfMemory();
    // The scratch buffer belongs to the VM and is reused, so it is not freed here. sq_pushstring
    // copies out of it, with an explicit length so that zero bytes inside the string survive.
    SQChar* buffer = sq_getscratchpad(v, length);
    if (!buffer) throw OutOfMemory();
    if (self->read(buffer, length) != length) return RaiseScriptError(v, "Read error");
    sq_pushstring(v, buffer, length);
    return 1;
}

// Writes the bare bytes with neither a terminator nor a length in front, so a script that wants to
// read the string back with readString must know its length from elsewhere.
SQInteger writeString(HSQUIRRELVM v) {
    Args args(v);
    IStream* self = args.self<IStream>(kStreamType);
    args.exactCount(1);
    SQInteger length = 0;
    const char* text = args.string(1, "str", &length);
    if (args.failed()) return args.error();
    if (length > 0 && self->write(text, length) != length) return RaiseScriptError(v, "Write error");
    return 0;
}

// The null row ends the table; RegisterFunctions walks until it meets a null name.
const FunctionEntry kMethods[] = {
    {"isOpen", queryBool<&IStream::isOpen>},
    {"isReadable", queryBool<&IStream::isReadable>},
    {"isWriteable", queryBool<&IStream::isWriteable>},
    {"close", close},
    {"tell", tell},
    {"seek", seek},
    {"read", read},
    {"write", write},
    {"flush", queryBool<&IStream::flush>},
    {"eof", queryBool<&IStream::eof>},
    {"readNumber", readNumber},
    {"readString", readString},
    {"writeNumber", writeNumber},
    {"writeString", writeString},
    {nullptr, nullptr}};

const ConstantEntry kConstants[] = {
    {"BEG", IStream::BEG}, {"CUR", IStream::CUR}, {"END", IStream::END}, {nullptr, 0}};

}  // namespace

const ScriptClass StreamClass{kStreamType, nullptr, 0, kMethods, nullptr, kConstants};

// The list order matters: CreateClass looks up a base's class object while creating the derived
// class, so StreamClass has to stand before the classes built on it.
void RegisterStreams(HSQUIRRELVM v) {
    static const ScriptClass* const kClasses[] = {&StreamClass, &BlobClass, &FileClass, nullptr};
    RegisterModule(v, kClasses, kFileSystemFunctions, nullptr);
}
