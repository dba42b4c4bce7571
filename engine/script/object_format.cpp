#include "script/object_format.h"

#include <algorithm>
#include <vector>
#include "io/blob.h"
#include "io/stream_binding.h"
#include "script/context.h"
#include "script/payload.h"
#include "script/string_cache.h"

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

// Bytes left between the position and the end, or -1 when the stream cannot tell. The
// position is restored; a stream that cannot go back reports nothing left, so the read fails.
int64_t RemainingBytes(IStream* stream) {
    const int32_t position = stream->tell();
    if (position < 0 || !stream->seek(0, IStream::END)) return -1;
    const int32_t end = stream->tell();
    if (!stream->seek(position, IStream::BEG)) return 0;
    return end < position ? -1 : int64_t(end) - position;
}

// Reads exactly length bytes into the VM's read buffer. A stream that cannot tell its size
// gets a buffer that grows only as the bytes actually arrive.
bool ReadBytes(ObjectFormatState& state, IStream* stream, int32_t length) {
    int64_t step = length;
    if (size_t(length) > state.readWithoutMeasuring) {
        const int64_t remaining = RemainingBytes(stream);
        if (remaining >= 0 && remaining < length) return false;
        if (remaining < 0) step = std::max<int64_t>(int64_t(state.readBuffer.size()), kUnknownSizeStep);
    }
    bool ok = true;
    for (int64_t done = 0; done < length && ok;) {
        const int64_t piece = std::min(step, length - done);
        if (state.readBuffer.size() < size_t(done + piece))
            state.readBuffer.resize(size_t(done + piece));
        ok = stream->read(state.readBuffer.data() + done, int32_t(piece)) == piece;
        done += piece;
        step *= 2;
    }
    state.readWithoutMeasuring = std::max(state.readWithoutMeasuring, state.readBuffer.size());
    return ok;
}

// Where the reader takes its bytes from. A Blob's bytes are read straight out of its buffer
// (no virtual call and copy per 4-byte field); any other stream through read(). Either way
// the stream is left where reading through read() leaves it: after the value, or at the end
// with eof set when a read came up short.
class Source {
public:
    Source(HSQUIRRELVM v, IStream* stream)
        : keys(v), state(StateOf(v)), stream_(stream), blob_(dynamic_cast<Blob*>(stream)) {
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
        if (!direct_) return ReadBytes(state, stream_, length) ? state.readBuffer.data() : nullptr;
        const int64_t left = end_ - at_;
        if (size_t(length) > state.readWithoutMeasuring) {
            if (left < length) return nullptr;
            state.readWithoutMeasuring = size_t(length);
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
    ObjectFormatState& state;  // the VM's, shared with nested reads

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
    ReadNesting nesting(v);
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
    ReadNesting nesting(v);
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
    Source in(v, stream);
    if (ReadValue(v, in)) return true;
    sq_settop(v, top);
    return false;
}
