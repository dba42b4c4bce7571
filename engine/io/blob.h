#pragma once
#include <cstdint>
#include <cstring>
#include "io/stream.h"

// A growable byte buffer in memory. Capacity is 0 or a power of two, at most 2^30 bytes;
// asking for more throws OutOfMemory ("Out of memory") and leaves the blob as it was.
// Bytes beyond the size, and bytes exposed by growing the size, are not initialised.
class Blob : public RefImpl<IStream> {
public:
    Blob() = default;

    bool isOpen() override { return true; }
    bool isReadable() override { return true; }
    bool isWriteable() override { return true; }
    bool close() override { return false; }
    int32_t tell() override { return position_; }
    bool seek(int32_t offset, int32_t origin) override;
    int32_t read(void* buffer, int32_t size) override;
    int32_t write(const void* buffer, int32_t size) override;
    bool flush() override { return true; }
    bool eof() override { return eof_; }

    // What read does when size bytes remain at the position (copies them and moves past
    // them), without the virtual call; false, with nothing changed, otherwise.
    bool readAvailable(void* buffer, int32_t size) {
        if (eof_ || size <= 0 || size > size_ - position_) return false;
        std::memcpy(buffer, data_ + position_, static_cast<size_t>(size));
        position_ += size;
        return true;
    }

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    int32_t capacity() const { return capacity_; }
    int32_t size() const { return size_; }
    int32_t position() const { return position_; }

    // Grows the capacity to hold size bytes if needed, then sets the size (never shrinks
    // the capacity; position and eof are unchanged). size must not be negative.
    void setSize(int32_t size);
    // Frees the buffer: data null, capacity 0, size 0; position and eof stay.
    void releaseBuffer();

    static constexpr int64_t kMaxCapacity = int64_t(1) << 30;

protected:
    ~Blob() override;  // released through unref only

private:
    friend void GrowBlob(Blob* blob, int64_t n);

    uint8_t* data_ = nullptr;
    int32_t capacity_ = 0;
    int32_t size_ = 0;
    int32_t position_ = 0;
    bool eof_ = false;
};

// A new blob of size uninitialised bytes, owned by the caller (count 1), position 0.
Blob* NewBlob(int32_t size);

// Makes the capacity at least n (the next power of two); never shrinks, never changes size,
// position or the bytes in use. Takes 64 bits so callers can pass sums without overflow.
void GrowBlob(Blob* blob, int64_t n);
