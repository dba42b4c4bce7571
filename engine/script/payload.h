#pragma once
// Little-endian 32-bit fields of the engine's byte formats (class payloads of _dump/_load,
// typed numbers of streams), and the checks every _dump and _load starts with.
#include <cstdint>
#include <cstring>
#include "io/stream.h"
#include "script/binding.h"

inline void EncodeU32(uint32_t value, uint8_t out[4]) {
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}
inline uint32_t DecodeU32(const uint8_t in[4]) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}
inline uint32_t FloatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}
inline float BitsToFloat(uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Writes fields with one write call each; after the first short write it writes nothing
// more and ok() stays false.
class PayloadWriter {
public:
    explicit PayloadWriter(IStream* stream) : stream_(stream) {}
    void bytes(const void* data, int32_t size);
    void u32(uint32_t value);
    void i32(int32_t value) { u32(static_cast<uint32_t>(value)); }
    void f32(float value) { u32(FloatBits(value)); }
    // Name length and class name, as _dump writes them before the payload.
    void className(const char* name);
    bool ok() const { return ok_; }

private:
    IStream* stream_;
    bool ok_ = true;
};

// Reads fields with one read call each; after the first short read it reads nothing more,
// the values read are 0 and ok() stays false.
class PayloadReader {
public:
    explicit PayloadReader(IStream* stream) : stream_(stream) {}
    bool bytes(void* data, int32_t size);
    uint32_t u32();
    int32_t i32() { return static_cast<int32_t>(u32()); }
    float f32() { return BitsToFloat(u32()); }
    bool ok() const { return ok_; }

private:
    IStream* stream_;
    bool ok_ = true;
};

// Checks of every static _dump(instance, stream): exactly 2 arguments, argument 1
// 'instance' of the class, argument 2 'stream' a Stream that is open and writeable
// ("Invalid output stream"). Returns the instance's native data, null after a failure.
void* BeginDump(Args& args, const ClassType& type, IStream** stream);
template <class T>
T* BeginDumpOf(Args& args, const ClassType& type, IStream** stream) {
    void* p = BeginDump(args, type, stream);
    if constexpr (std::is_base_of_v<IRefCounted, T>)
        return static_cast<T*>(static_cast<IRefCounted*>(p));
    else
        return static_cast<T*>(p);
}
// Checks of every static _load(stream): exactly 1 argument 'stream', a Stream that is open
// and readable ("Invalid input stream"). Returns the stream, null after a failure.
IStream* BeginLoad(Args& args);
