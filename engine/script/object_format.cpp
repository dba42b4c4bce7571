#include "script/object_format.h"

#include <algorithm>
#include <vector>
#include "io/stream_binding.h"
#include "script/context.h"
#include "script/payload.h"

namespace {

// First piece of a long string read from a stream that cannot tell its size.
constexpr int64_t kUnknownSizeStep = 64 * 1024;

ObjectFormatState& StateOf(HSQUIRRELVM v) { return ScriptContext::Of(v).objectFormat; }

// A container being written, for as long as it is: entered() is false for one that is
// already open further out (it contains itself) or nested too deep.
class OpenContainer {
public:
    OpenContainer(HSQUIRRELVM v, const HSQOBJECT& o) : open_(StateOf(v).openContainers) {
        SQRawObjectVal id = o._unVal.raw;
        if (open_.size() >= size_t(kMaxObjectNesting)) return;
        if (std::find(open_.begin(), open_.end(), id) != open_.end()) return;
        open_.push_back(id);
        entered_ = true;
    }
    ~OpenContainer() {
        if (entered_) open_.pop_back();
    }
    bool entered() const { return entered_; }

private:
    std::vector<SQRawObjectVal>& open_;
    bool entered_ = false;
};

// One level of containers being read; entered() is false when nested too deep.
class ReadNesting {
public:
    explicit ReadNesting(HSQUIRRELVM v)
        : nesting_(StateOf(v).readNesting), entered_(nesting_ < kMaxObjectNesting) {
        if (entered_) ++nesting_;
    }
    ~ReadNesting() {
        if (entered_) --nesting_;
    }
    bool entered() const { return entered_; }

private:
    int& nesting_;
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

// Writes the elements (arrays) or key/value pairs (tables) in iteration order, exactly
// count of them: a class's _dump may change the container while it is being written, and
// any other number would not match the count the reader goes by.
bool WriteContents(HSQUIRRELVM v, SQInteger index, IStream* stream, bool withKeys,
                   SQInteger count) {
    const SQInteger top = sq_gettop(v);
    SQInteger written = 0;
    sq_pushnull(v);
    while (SQ_SUCCEEDED(sq_next(v, index))) {
        const SQInteger value = sq_gettop(v);
        if (written == count || (withKeys && !WriteValue(v, value - 1, stream)) ||
            !WriteValue(v, value, stream)) {
            sq_settop(v, top);
            return false;
        }
        ++written;
        sq_pop(v, 2);
    }
    sq_settop(v, top);
    return written == count;
}

bool WriteContainer(HSQUIRRELVM v, SQInteger index, IStream* stream, const HSQOBJECT& o,
                    ObjectMarker marker) {
    OpenContainer open(v, o);
    if (!open.entered()) return false;
    const SQInteger count = sq_getsize(v, index);
    return WriteMarkerAnd(stream, marker, static_cast<uint32_t>(count)) &&
           WriteContents(v, index, stream, marker == ObjectMarker::Table, count);
}

bool IsCallable(SQObjectType type) { return type == OT_CLOSURE || type == OT_NATIVECLOSURE; }

// Whether what _dump writes for an instance of a class with this tag can be read back. The
// engine's native _dump functions write the name of their own class, whose tag the reader
// expects; a script class derived from one has no tag (its instances would be stored under
// the base's name with tag 0), so it must bring a _dump of its own.
bool CanDump(SQObjectType dump, SQUserPointer classTag) {
    return dump == OT_CLOSURE || (dump == OT_NATIVECLOSURE && classTag != nullptr);
}

// Marker and type tag here; the class's static _dump writes its name and payload. An
// instance that cannot be written adds nothing to the stream.
bool WriteInstance(HSQUIRRELVM v, SQInteger index, IStream* stream, const HSQOBJECT& o) {
    OpenContainer open(v, o);
    if (!open.entered()) return false;
    const SQInteger top = sq_gettop(v);
    bool ok = false;
    SQUserPointer tag = nullptr;
    if (SQ_SUCCEEDED(sq_getclass(v, index)) && SQ_SUCCEEDED(sq_gettypetag(v, -1, &tag))) {
        sq_pushstring(v, "_dump", 5);
        if (SQ_SUCCEEDED(sq_rawget(v, -2)) && CanDump(sq_gettype(v, -1), tag) &&
            WriteMarkerAnd(stream, ObjectMarker::Instance,
                           static_cast<uint32_t>(reinterpret_cast<uintptr_t>(tag)))) {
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

bool ReadU32(IStream* stream, uint32_t& value) {
    uint8_t raw[4];
    if (stream->read(raw, 4) != 4) return false;
    value = DecodeU32(raw);
    return true;
}

bool ReadI32(IStream* stream, int32_t& value) {
    uint32_t raw;
    if (!ReadU32(stream, raw)) return false;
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

// Reads exactly length bytes into buffer (the VM's read buffer). Before the buffer grows,
// the length is checked against what the stream still holds; a stream that cannot tell gets
// a buffer that grows only as the bytes actually arrive.
bool ReadBytes(std::vector<char>& buffer, IStream* stream, int32_t length) {
    int64_t step = length;
    if (size_t(length) > buffer.size()) {
        const int64_t remaining = RemainingBytes(stream);
        if (remaining >= 0 && remaining < length) return false;
        if (remaining < 0) step = std::max<int64_t>(int64_t(buffer.size()), kUnknownSizeStep);
    }
    for (int64_t done = 0; done < length;) {
        const int64_t piece = std::min(step, length - done);
        if (buffer.size() < size_t(done + piece))
            buffer.resize(size_t(done + piece));
        if (stream->read(buffer.data() + done, int32_t(piece)) != piece) return false;
        done += piece;
        step *= 2;
    }
    return true;
}

bool ReadValue(HSQUIRRELVM v, IStream* stream);

bool ReadString(HSQUIRRELVM v, IStream* stream) {
    int32_t length;
    if (!ReadI32(stream, length) || length < 0) return false;
    std::vector<char>& buffer = StateOf(v).readBuffer;
    if (length > 0 && !ReadBytes(buffer, stream, length)) return false;
    sq_pushstring(v, buffer.data(), length);
    return true;
}

// Arrays and tables: the count is only a loop bound; the container grows as values arrive.
bool ReadContainer(HSQUIRRELVM v, IStream* stream, bool isTable) {
    ReadNesting nesting(v);
    int32_t count;
    if (!nesting.entered() || !ReadI32(stream, count) || count < 0) return false;
    const SQInteger top = sq_gettop(v);
    if (isTable)
        sq_newtable(v);
    else
        sq_newarray(v, 0);
    for (int32_t i = 0; i < count; ++i) {
        bool ok = isTable ? ReadValue(v, stream) && ReadValue(v, stream) &&
                                SQ_SUCCEEDED(sq_newslot(v, -3, SQFalse))
                          : ReadValue(v, stream) && SQ_SUCCEEDED(sq_arrayappend(v, -2));
        if (!ok) {
            sq_settop(v, top);
            return false;
        }
    }
    return true;
}

// Finds the class by the stored name, checks its tag and lets its static _load read the
// payload; only the returned instance stays on the stack.
bool ReadInstance(HSQUIRRELVM v, IStream* stream) {
    ReadNesting nesting(v);
    uint32_t tag;
    int32_t nameLength;
    if (!nesting.entered() || !ReadU32(stream, tag) || !ReadI32(stream, nameLength) ||
        nameLength <= 0 || !ReadBytes(StateOf(v).readBuffer, stream, nameLength))
        return false;
    const SQInteger top = sq_gettop(v);
    bool ok = false;
    SQUserPointer classTag = nullptr;
    sq_pushroottable(v);
    sq_pushstring(v, StateOf(v).readBuffer.data(), nameLength);
    if (SQ_SUCCEEDED(sq_get(v, -2)) && sq_gettype(v, -1) == OT_CLASS &&
        SQ_SUCCEEDED(sq_gettypetag(v, -1, &classTag)) &&
        reinterpret_cast<uintptr_t>(classTag) == tag) {
        sq_pushstring(v, "_load", 5);
        if (SQ_SUCCEEDED(sq_rawget(v, -2)) && IsCallable(sq_gettype(v, -1))) {
            sq_pushroottable(v);
            PushStream(v, stream);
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

bool ReadClosure(HSQUIRRELVM v, IStream* stream) {
    const SQInteger top = sq_gettop(v);
    if (SQ_SUCCEEDED(sq_readclosure(v, ReadFromStream, stream)) && sq_gettop(v) == top + 1 &&
        sq_gettype(v, -1) == OT_CLOSURE)
        return true;
    sq_settop(v, top);
    return false;
}

bool ReadValue(HSQUIRRELVM v, IStream* stream) {
    uint32_t marker;
    if (!ReadU32(stream, marker)) return false;
    switch (static_cast<ObjectMarker>(marker)) {
        case ObjectMarker::Null: sq_pushnull(v); return true;
        case ObjectMarker::True: sq_pushbool(v, SQTrue); return true;
        case ObjectMarker::False: sq_pushbool(v, SQFalse); return true;
        case ObjectMarker::Integer: {
            int32_t value;
            if (!ReadI32(stream, value)) return false;
            sq_pushinteger(v, value);
            return true;
        }
        case ObjectMarker::Float: {
            uint32_t bits;
            if (!ReadU32(stream, bits)) return false;
            sq_pushfloat(v, BitsToFloat(bits));
            return true;
        }
        case ObjectMarker::String: return ReadString(v, stream);
        case ObjectMarker::Array: return ReadContainer(v, stream, false);
        case ObjectMarker::Table: return ReadContainer(v, stream, true);
        case ObjectMarker::Closure: return ReadClosure(v, stream);
        case ObjectMarker::Instance: return ReadInstance(v, stream);
    }
    return false;  // not a marker of the format
}

}  // namespace

// Both hold a reference to the stream for the whole call: a class's _dump or _load may
// drop the script's last one (closing the File, running the Blob's constructor again).
bool WriteObject(HSQUIRRELVM v, SQInteger index, IStream* stream) {
    if (!stream || !stream->isWriteable()) return false;
    const Ref<IStream> hold = Ref<IStream>::share(stream);
    if (index < 0) index = sq_gettop(v) + index + 1;
    return WriteValue(v, index, stream);
}

bool ReadObject(HSQUIRRELVM v, IStream* stream) {
    if (!stream || !stream->isReadable()) return false;
    const Ref<IStream> hold = Ref<IStream>::share(stream);
    const SQInteger top = sq_gettop(v);
    if (ReadValue(v, stream)) return true;
    sq_settop(v, top);
    return false;
}
