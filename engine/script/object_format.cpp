#include "script/object_format.h"

#include <algorithm>
#include <vector>
#include "io/blob.h"
#include "io/stream_binding.h"
#include "script/payload.h"
#include "script/string_cache.h"

namespace {

// First piece of a long string read from a stream that cannot tell its size.
constexpr int64_t kUnknownSizeStep = 64 * 1024;

// Containers being written right now, outermost first: finds structures that contain
// themselves and bounds the nesting. Shared by nested calls made from a class's _dump.
std::vector<SQRawObjectVal> g_openContainers;
// Nesting of containers being read, including reads made from a class's _load.
int g_readNesting = 0;
// String and class-name bytes read through a stream's read(); grows to the longest one read
// and is kept.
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

// Strings and class names up to this length are read without measuring the stream first:
// the longest read so far (the read buffer has grown to it). Longer ones are checked
// against the bytes left before any buffer of their size exists.
size_t g_readWithoutMeasuring = 256;

// Bytes left between the position and the end, or -1 when the stream cannot tell. The
// position is restored; a stream that cannot go back reports nothing left, so the read fails.
int64_t RemainingBytes(IStream* stream) {
    const int32_t position = stream->tell();
    if (position < 0 || !stream->seek(0, IStream::END)) return -1;
    const int32_t end = stream->tell();
    if (!stream->seek(position, IStream::BEG)) return 0;
    return end < position ? -1 : int64_t(end) - position;
}

// Reads exactly length bytes into g_readBuffer. A stream that cannot tell its size gets a
// buffer that grows only as the bytes actually arrive.
bool ReadBytes(IStream* stream, int32_t length) {
    int64_t step = length;
    if (size_t(length) > g_readWithoutMeasuring) {
        const int64_t remaining = RemainingBytes(stream);
        if (remaining >= 0 && remaining < length) return false;
        if (remaining < 0) step = std::max<int64_t>(int64_t(g_readBuffer.size()), kUnknownSizeStep);
    }
    bool ok = true;
    for (int64_t done = 0; done < length && ok;) {
        const int64_t piece = std::min(step, length - done);
        if (g_readBuffer.size() < size_t(done + piece))
            g_readBuffer.resize(size_t(done + piece));
        ok = stream->read(g_readBuffer.data() + done, int32_t(piece)) == piece;
        done += piece;
        step *= 2;
    }
    g_readWithoutMeasuring = std::max(g_readWithoutMeasuring, g_readBuffer.size());
    return ok;
}

// Where the reader takes its bytes from. A Blob's bytes are read straight out of its buffer
// (no virtual call and copy per 4-byte field); any other stream through read(). Either way
// the stream is left where reading through read() leaves it: after the value, or at the end
// with eof set when a read came up short.
class Source {
public:
    Source(HSQUIRRELVM v, IStream* stream)
        : keys(v), stream_(stream), blob_(dynamic_cast<Blob*>(stream)) {
        attach();
    }
    ~Source() { detach(); }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    bool u32(uint32_t& value) {
        uint8_t raw[4];
        const uint8_t* p = raw;
        if (direct_) {
            if (end_ - at_ < 4) return endReached();
            p = at_;
            at_ += 4;
        } else if (stream_->read(raw, 4) != 4) {
            return false;
        }
        value = DecodeU32(p);
        return true;
    }
    bool i32(int32_t& value) {
        uint32_t raw;
        if (!u32(raw)) return false;
        value = static_cast<int32_t>(raw);
        return true;
    }

    // length (> 0) bytes, valid until the next read or hand-over; null when they are not
    // there (or too many to be backed by the bytes left).
    const char* bytes(int32_t length) {
        if (!direct_) return ReadBytes(stream_, length) ? g_readBuffer.data() : nullptr;
        const int64_t left = end_ - at_;
        if (size_t(length) > g_readWithoutMeasuring) {
            if (left < length) return nullptr;
            g_readWithoutMeasuring = size_t(length);
        }
        if (left < length) {
            endReached();
            return nullptr;
        }
        const char* p = reinterpret_cast<const char*>(at_);
        at_ += length;
        return p;
    }

    // Room to give a container of count values up front: only what the bytes left can back
    // (every value takes at least bytesEach), and none when the stream cannot tell.
    SQInteger room(int32_t count, int32_t bytesEach) const {
        if (!direct_) return 0;
        return std::min<SQInteger>(count, SQInteger((end_ - at_) / bytesEach));
    }

    // The stream, positioned where the reader is, for code that reads on its own (a class's
    // _load, the closure reader, script code run by a lookup); resume() goes on from where
    // that code left it.
    IStream* handOver() {
        detach();
        return stream_;
    }
    void resume() { attach(); }

    StringCache keys;  // of the tables read so far

private:
    void attach() {
        direct_ = blob_ && !blob_->eof();
        if (!direct_) return;
        begin_ = blob_->data();
        at_ = begin_ + blob_->position();
        end_ = begin_ + blob_->size();
        shortRead_ = false;
    }
    void detach() {
        if (!direct_) return;
        direct_ = false;
        blob_->seek(int32_t(at_ - begin_), IStream::BEG);
        if (shortRead_) {
            uint8_t none;
            blob_->read(&none, 1);  // at the end: sets eof, as the short read would have
        }
    }
    // A read past the end takes what is left and fails.
    bool endReached() {
        at_ = end_;
        shortRead_ = true;
        return false;
    }

    IStream* stream_;
    Blob* blob_;
    bool direct_ = false;
    bool shortRead_ = false;
    const uint8_t* begin_ = nullptr;
    const uint8_t* at_ = nullptr;
    const uint8_t* end_ = nullptr;
};

bool ReadValue(HSQUIRRELVM v, Source& in);
bool ReadMarked(HSQUIRRELVM v, Source& in, uint32_t marker);

// The length and bytes after a string's marker; table keys go through the cache of keys.
bool ReadString(HSQUIRRELVM v, Source& in, bool isKey) {
    int32_t length;
    if (!in.i32(length) || length < 0) return false;
    const char* text = "";
    if (length > 0 && !(text = in.bytes(length))) return false;
    if (isKey)
        in.keys.push(text, size_t(length));
    else
        sq_pushstring(v, text, length);
    return true;
}

bool ReadKey(HSQUIRRELVM v, Source& in) {
    uint32_t marker;
    if (!in.u32(marker)) return false;
    return static_cast<ObjectMarker>(marker) == ObjectMarker::String ? ReadString(v, in, true)
                                                                     : ReadMarked(v, in, marker);
}

// Arrays get room for their count where the bytes left can back it. Tables grow as slots
// arrive: a table made with its final size lays its slots out differently, and that layout
// is the order in which foreach (and every writer) visits them.
bool ReadContainer(HSQUIRRELVM v, Source& in, bool isTable) {
    ReadNesting nesting;
    int32_t count;
    if (!nesting.entered() || !in.i32(count) || count < 0) return false;
    const SQInteger top = sq_gettop(v);
    if (isTable)
        sq_newtable(v);
    else
        sq_newarrayex(v, in.room(count, 4));
    for (int32_t i = 0; i < count; ++i) {
        bool ok = isTable ? ReadKey(v, in) && ReadValue(v, in) &&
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
// payload; only the returned instance stays on the stack. From the lookup on, script code
// may run and touch the stream, so the reader hands the stream over until it is done.
bool ReadInstance(HSQUIRRELVM v, Source& in) {
    ReadNesting nesting;
    uint32_t tag;
    int32_t nameLength;
    const char* name = nullptr;
    if (!nesting.entered() || !in.u32(tag) || !in.i32(nameLength) || nameLength <= 0 ||
        !(name = in.bytes(nameLength)))
        return false;
    const SQInteger top = sq_gettop(v);
    sq_pushroottable(v);
    sq_pushstring(v, name, nameLength);
    IStream* stream = in.handOver();
    bool ok = false;
    SQUserPointer classTag = nullptr;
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
    in.resume();
    if (!ok) {
        sq_settop(v, top);
        return false;
    }
    while (sq_gettop(v) > top + 1) sq_remove(v, top + 1);
    return true;
}

bool ReadClosure(HSQUIRRELVM v, Source& in) {
    const SQInteger top = sq_gettop(v);
    IStream* stream = in.handOver();
    const bool ok = SQ_SUCCEEDED(sq_readclosure(v, ReadFromStream, stream)) &&
                    sq_gettop(v) == top + 1 && sq_gettype(v, -1) == OT_CLOSURE;
    in.resume();
    if (!ok) sq_settop(v, top);
    return ok;
}

bool ReadValue(HSQUIRRELVM v, Source& in) {
    uint32_t marker;
    return in.u32(marker) && ReadMarked(v, in, marker);
}

bool ReadMarked(HSQUIRRELVM v, Source& in, uint32_t marker) {
    switch (static_cast<ObjectMarker>(marker)) {
        case ObjectMarker::Null: sq_pushnull(v); return true;
        case ObjectMarker::True: sq_pushbool(v, SQTrue); return true;
        case ObjectMarker::False: sq_pushbool(v, SQFalse); return true;
        case ObjectMarker::Integer: {
            int32_t value;
            if (!in.i32(value)) return false;
            sq_pushinteger(v, value);
            return true;
        }
        case ObjectMarker::Float: {
            uint32_t bits;
            if (!in.u32(bits)) return false;
            sq_pushfloat(v, BitsToFloat(bits));
            return true;
        }
        case ObjectMarker::String: return ReadString(v, in, false);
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
    Source in(v, stream);
    if (ReadValue(v, in)) return true;
    sq_settop(v, top);
    return false;
}
