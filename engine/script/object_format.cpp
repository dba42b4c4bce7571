#include "script/object_format.h"

#include <algorithm>
#include <typeinfo>
#include <vector>
#include "io/blob.h"
#include "io/stream_binding.h"
#include "script/payload.h"

namespace {

// First piece of a long string read from a stream that cannot tell its size.
constexpr int64_t kUnknownSizeStep = 64 * 1024;
// Most values an array read from a Blob is made with room for; a longer one grows.
constexpr SQInteger kArrayRoomHint = 128;

// Containers being written right now, outermost first: finds structures that contain
// themselves and bounds the nesting. Shared by nested calls made from a class's _dump.
std::vector<SQRawObjectVal> g_openContainers;
// Nesting of containers being read, including reads made from a class's _load.
int g_readNesting = 0;
// String and class-name bytes; grows to the longest one read and is kept, so the stream is
// measured only when a string is longer than any before.
std::vector<char> g_readBuffer(256);

class OpenContainer {
public:
    explicit OpenContainer(const HSQOBJECT& o) {
        SQRawObjectVal id = o._unVal.raw;
        if (g_openContainers.size() >= size_t(kMaxObjectNesting)) return;
        if (std::find(g_openContainers.begin(), g_openContainers.end(), id) !=
            g_openContainers.end())
            return;
        g_openContainers.push_back(id);
        entered_ = true;
    }
    ~OpenContainer() {
        if (entered_) g_openContainers.pop_back();
    }
    bool entered() const { return entered_; }

private:
    bool entered_ = false;
};

class ReadNesting {
public:
    ReadNesting() : entered_(g_readNesting < kMaxObjectNesting) {
        if (entered_) ++g_readNesting;
    }
    ~ReadNesting() {
        if (entered_) --g_readNesting;
    }
    bool entered() const { return entered_; }

private:
    bool entered_;
};

// --- Writing -------------------------------------------------------------------------------

bool WriteAll(IStream* stream, const void* data, int32_t size) {
    return stream->write(data, size) == size;
}

bool WriteMarker(IStream* stream, ObjectMarker marker) {
    uint8_t raw[4];
    EncodeU32(static_cast<uint32_t>(marker), raw);
    return WriteAll(stream, raw, 4);
}

bool WriteMarkerAnd(IStream* stream, ObjectMarker marker, uint32_t value) {
    uint8_t raw[8];
    EncodeU32(static_cast<uint32_t>(marker), raw);
    EncodeU32(value, raw + 4);
    return WriteAll(stream, raw, 8);
}

SQInteger WriteToStream(SQUserPointer stream, SQUserPointer data, SQInteger size) {
    return static_cast<IStream*>(stream)->write(data, size);
}

SQInteger ReadFromStream(SQUserPointer stream, SQUserPointer data, SQInteger size) {
    return static_cast<IStream*>(stream)->read(data, size);
}

bool WriteValue(HSQUIRRELVM v, SQInteger index, IStream* stream);

// Writes the elements (arrays) or key/value pairs (tables) in iteration order.
bool WriteContents(HSQUIRRELVM v, SQInteger index, IStream* stream, bool withKeys) {
    const SQInteger top = sq_gettop(v);
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, index))) {
        const SQInteger value = sq_gettop(v);
        if ((withKeys && !WriteValue(v, value - 1, stream)) || !WriteValue(v, value, stream)) {
            sq_settop(v, top);
            return false;
        }
        sq_pop(v, 2);
    }
    sq_settop(v, top);
    return true;
}

bool WriteContainer(HSQUIRRELVM v, SQInteger index, IStream* stream, const HSQOBJECT& o,
                    ObjectMarker marker) {
    OpenContainer open(o);
    if (!open.entered()) return false;
    const SQInteger count = sq_getsize(v, index);
    return WriteMarkerAnd(stream, marker, static_cast<uint32_t>(count)) &&
           WriteContents(v, index, stream, marker == ObjectMarker::Table);
}

bool IsCallable(SQObjectType type) { return type == OT_CLOSURE || type == OT_NATIVECLOSURE; }

// Marker and type tag here; the class's static _dump writes its name and payload.
bool WriteInstance(HSQUIRRELVM v, SQInteger index, IStream* stream, const HSQOBJECT& o) {
    OpenContainer open(o);
    if (!open.entered()) return false;
    const SQInteger top = sq_gettop(v);
    bool ok = false;
    SQUserPointer tag = nullptr;
    if (SQ_SUCCEEDED(sq_getclass(v, index)) && SQ_SUCCEEDED(sq_gettypetag(v, -1, &tag)) &&
        WriteMarkerAnd(stream, ObjectMarker::Instance,
                       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tag)))) {
        sq_pushstring(v, "_dump", 5);
        if (SQ_SUCCEEDED(sq_rawget(v, -2)) && IsCallable(sq_gettype(v, -1))) {
            sq_pushroottable(v);
            sq_push(v, index);
            PushStream(v, stream);
            ok = SQ_SUCCEEDED(sq_call(v, 3, SQFalse, SQTrue));
        }
    }
    sq_settop(v, top);
    return ok;
}

bool WriteClosure(HSQUIRRELVM v, SQInteger index, IStream* stream) {
    if (!WriteMarker(stream, ObjectMarker::Closure)) return false;
    const SQInteger top = sq_gettop(v);
    sq_push(v, index);
    const bool ok = SQ_SUCCEEDED(sq_writeclosure(v, WriteToStream, stream));
    sq_settop(v, top);
    return ok;
}

bool WriteString(HSQUIRRELVM v, SQInteger index, IStream* stream) {
    const SQChar* text = nullptr;
    SQInteger length = 0;
    if (SQ_FAILED(sq_getstringandsize(v, index, &text, &length))) return false;
    if (!WriteMarkerAnd(stream, ObjectMarker::String, static_cast<uint32_t>(length)))
        return false;
    return length == 0 || WriteAll(stream, text, length);
}

bool WriteValue(HSQUIRRELVM v, SQInteger index, IStream* stream) {
    HSQOBJECT o;
    if (SQ_FAILED(sq_getstackobj(v, index, &o))) return false;
    switch (o._type) {
        case OT_NULL: return WriteMarker(stream, ObjectMarker::Null);
        case OT_BOOL:
            return WriteMarker(stream, o._unVal.nInteger ? ObjectMarker::True : ObjectMarker::False);
        case OT_INTEGER:
            return WriteMarkerAnd(stream, ObjectMarker::Integer,
                                  static_cast<uint32_t>(o._unVal.nInteger));
        case OT_FLOAT:
            return WriteMarkerAnd(stream, ObjectMarker::Float, FloatBits(o._unVal.fFloat));
        case OT_STRING: return WriteString(v, index, stream);
        case OT_ARRAY: return WriteContainer(v, index, stream, o, ObjectMarker::Array);
        case OT_TABLE: return WriteContainer(v, index, stream, o, ObjectMarker::Table);
        case OT_CLOSURE: return WriteClosure(v, index, stream);
        case OT_INSTANCE: return WriteInstance(v, index, stream, o);
        default: return false;  // native closures, classes, generators, threads, ...
    }
}

// --- Reading -------------------------------------------------------------------------------

// The stream being read, and the same stream as a Blob when it is exactly one: most loads
// come from memory, and its bytes are then copied without a virtual call per field.
struct Source {
    IStream* stream;
    Blob* blob;
};

bool ReadExact(const Source& in, void* buffer, int32_t size) {
    if (in.blob && in.blob->readAvailable(buffer, size)) return true;
    return in.stream->read(buffer, size) == size;
}

bool ReadU32(const Source& in, uint32_t& value) {
    uint8_t raw[4];
    if (!ReadExact(in, raw, 4)) return false;
    value = DecodeU32(raw);
    return true;
}

bool ReadI32(const Source& in, int32_t& value) {
    uint32_t raw;
    if (!ReadU32(in, raw)) return false;
    value = static_cast<int32_t>(raw);
    return true;
}

// Bytes left between the position and the end, or -1 when the stream cannot tell. The
// position is restored; a stream that cannot go back reports nothing left, so the read fails.
int64_t RemainingBytes(IStream* stream) {
    const int32_t position = stream->tell();
    if (position < 0 || !stream->seek(0, IStream::END)) return -1;
    const int32_t end = stream->tell();
    if (!stream->seek(position, IStream::BEG)) return 0;
    return end < position ? -1 : int64_t(end) - position;
}

// Reads exactly length bytes into g_readBuffer. Before the buffer grows, the length is
// checked against what the stream still holds; a stream that cannot tell gets a buffer that
// grows only as the bytes actually arrive.
bool ReadBytes(const Source& in, int32_t length) {
    int64_t step = length;
    if (size_t(length) > g_readBuffer.size()) {
        const int64_t remaining = RemainingBytes(in.stream);
        if (remaining >= 0 && remaining < length) return false;
        if (remaining < 0) step = std::max<int64_t>(int64_t(g_readBuffer.size()), kUnknownSizeStep);
    }
    for (int64_t done = 0; done < length;) {
        const int64_t piece = std::min(step, length - done);
        if (g_readBuffer.size() < size_t(done + piece))
            g_readBuffer.resize(size_t(done + piece));
        if (!ReadExact(in, g_readBuffer.data() + done, int32_t(piece))) return false;
        done += piece;
        step *= 2;
    }
    return true;
}

bool ReadValue(HSQUIRRELVM v, const Source& in);

bool ReadString(HSQUIRRELVM v, const Source& in) {
    int32_t length;
    if (!ReadI32(in, length) || length < 0) return false;
    if (length > 0 && !ReadBytes(in, length)) return false;
    sq_pushstring(v, g_readBuffer.data(), length);
    return true;
}

// Arrays and tables: the count bounds the loop. Tables grow as slots arrive (made with room
// for all of them, they could iterate in another order than before). An array read from a
// Blob starts with room for its values, at most as many as the bytes left could hold (a
// value takes at least its 4-byte marker) and at most kArrayRoomHint: a false count, even
// in every one of many nested arrays, reserves little before the read fails.
bool ReadContainer(HSQUIRRELVM v, const Source& in, bool isTable) {
    ReadNesting nesting;
    int32_t count;
    if (!nesting.entered() || !ReadI32(in, count) || count < 0) return false;
    const SQInteger top = sq_gettop(v);
    if (isTable)
        sq_newtable(v);
    else if (in.blob)
        sq_newarrayex(v, std::min<SQInteger>({count, (in.blob->size() - in.blob->position()) / 4,
                                              kArrayRoomHint}));
    else
        sq_newarray(v, 0);
    for (int32_t i = 0; i < count; ++i) {
        bool ok = isTable ? ReadValue(v, in) && ReadValue(v, in) &&
                                SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse))
                          : ReadValue(v, in) && SQ_SUCCEEDED(sq_arrayappend(v, -2));
        if (!ok) {
            sq_settop(v, top);
            return false;
        }
    }
    return true;
}

// Finds the class by the stored name, checks its tag and lets its static _load read the
// payload; only the returned instance stays on the stack.
bool ReadInstance(HSQUIRRELVM v, const Source& in) {
    ReadNesting nesting;
    uint32_t tag;
    int32_t nameLength;
    if (!nesting.entered() || !ReadU32(in, tag) || !ReadI32(in, nameLength) ||
        nameLength <= 0 || !ReadBytes(in, nameLength))
        return false;
    const SQInteger top = sq_gettop(v);
    bool ok = false;
    SQUserPointer classTag = nullptr;
    sq_pushroottable(v);
    sq_pushstring(v, g_readBuffer.data(), nameLength);
    if (SQ_SUCCEEDED(sq_get(v, -2)) && sq_gettype(v, -1) == OT_CLASS &&
        SQ_SUCCEEDED(sq_gettypetag(v, -1, &classTag)) &&
        reinterpret_cast<uintptr_t>(classTag) == tag) {
        sq_pushstring(v, "_load", 5);
        if (SQ_SUCCEEDED(sq_rawget(v, -2)) && IsCallable(sq_gettype(v, -1))) {
            sq_pushroottable(v);
            PushStream(v, in.stream);
            ok = SQ_SUCCEEDED(sq_call(v, 2, SQTrue, SQTrue)) && sq_gettype(v, -1) == OT_INSTANCE;
        }
    }
    if (!ok) {
        sq_settop(v, top);
        return false;
    }
    while (sq_gettop(v) > top + 1) sq_remove(v, top + 1);
    return true;
}

bool ReadClosure(HSQUIRRELVM v, const Source& in) {
    const SQInteger top = sq_gettop(v);
    if (SQ_SUCCEEDED(sq_readclosure(v, ReadFromStream, in.stream)) && sq_gettop(v) == top + 1 &&
        sq_gettype(v, -1) == OT_CLOSURE)
        return true;
    sq_settop(v, top);
    return false;
}

bool ReadValue(HSQUIRRELVM v, const Source& in) {
    uint32_t marker;
    if (!ReadU32(in, marker)) return false;
    switch (static_cast<ObjectMarker>(marker)) {
        case ObjectMarker::Null: sq_pushnull(v); return true;
        case ObjectMarker::True: sq_pushbool(v, SQTrue); return true;
        case ObjectMarker::False: sq_pushbool(v, SQFalse); return true;
        case ObjectMarker::Integer: {
            int32_t value;
            if (!ReadI32(in, value)) return false;
            sq_pushinteger(v, value);
            return true;
        }
        case ObjectMarker::Float: {
            uint32_t bits;
            if (!ReadU32(in, bits)) return false;
            sq_pushfloat(v, BitsToFloat(bits));
            return true;
        }
        case ObjectMarker::String: return ReadString(v, in);
        case ObjectMarker::Array: return ReadContainer(v, in, false);
        case ObjectMarker::Table: return ReadContainer(v, in, true);
        case ObjectMarker::Closure: return ReadClosure(v, in);
        case ObjectMarker::Instance: return ReadInstance(v, in);
    }
    return false;  // not a marker of the format
}

}  // namespace

bool WriteObject(HSQUIRRELVM v, SQInteger index, IStream* stream) {
    if (!stream || !stream->isWriteable()) return false;
    if (index < 0) index = sq_gettop(v) + index + 1;
    return WriteValue(v, index, stream);
}

bool ReadObject(HSQUIRRELVM v, IStream* stream) {
    if (!stream || !stream->isReadable()) return false;
    const SQInteger top = sq_gettop(v);
    const Source in{stream, typeid(*stream) == typeid(Blob) ? static_cast<Blob*>(stream) : nullptr};
    if (ReadValue(v, in)) return true;
    sq_settop(v, top);
    return false;
}
