/*
 * Implements the growing, seeking, reading and writing of an in-memory byte stream. Growth goes
 * through GrowBlob, which changes the capacity alone; setSize and write update the size after it
 * succeeds, so a throw leaves the blob intact. Reads and writes share one position, and the eof
 * flag set by a short read lasts until the next seek.
 */
#include "io/blob.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

#include "core/out_of_memory.h"

namespace {

// The smallest power of two not below n: 5 gives 8, and 8 stays 8.
int64_t NextPowerOfTwo(int64_t n) {
    int64_t capacity = 1;
    while (capacity < n) capacity <<= 1;
    return capacity;
}

}  // namespace

Blob::~Blob() { std::free(data_); }

void GrowBlob(Blob* blob, int64_t n) {
    if (blob->capacity_ >= n) return;
    // Checked before rounding up, so the rounded capacity is at most 2^30 and fits the int32_t
    // field.
    if (n > Blob::kMaxCapacity) throw OutOfMemory();
    const int64_t capacity = NextPowerOfTwo(n);
    // realloc keeps the bytes in use and, on failure, leaves the old buffer untouched.
    void* data = std::realloc(blob->data_, static_cast<size_t>(capacity));
    if (!data) throw OutOfMemory();
    blob->data_ = static_cast<uint8_t*>(data);
    blob->capacity_ = static_cast<int32_t>(capacity);
}

Ref<Blob> NewBlob(int32_t size) {
    Ref<Blob> blob = Ref<Blob>::adopt(new (std::nothrow) Blob());
    if (!blob) throw OutOfMemory();
    if (size > 0) blob->setSize(size);
    return blob;
}

void Blob::setSize(int32_t size) {
    GrowBlob(this, size);
    size_ = size;
}

void Blob::releaseBuffer() {
    std::free(data_);
    data_ = nullptr;
    capacity_ = 0;
    size_ = 0;
}

bool Blob::seek(int32_t offset, int32_t origin) {
    // Cleared before the checks, so even a refused seek ends the eof state.
    eof_ = false;
    int64_t target;
    switch (origin) {
        case BEG: target = offset; break;
        case CUR: target = int64_t(position_) + offset; break;
        case END:
            if (offset > 0) return false;
            target = int64_t(size_) + offset;
            break;
        default: return false;
    }
    // The position may equal the size: with 100 bytes, END with offset 0 gives 100 and -10 gives
    // 90.
    if (target < 0 || target > size_) return false;
    position_ = static_cast<int32_t>(target);
    return true;
}

int32_t Blob::read(void* buffer, int32_t size) {
    if (size < 0) return -1;
    if (eof_ || size == 0) return 0;
    // Also covers a position left beyond the size by setSize or releaseBuffer, which would make
    // the count below negative.
    if (position_ >= size_) {
        eof_ = true;
        return 0;
    }
    const int32_t n = size < size_ - position_ ? size : size_ - position_;
    std::memcpy(buffer, data_ + position_, static_cast<size_t>(n));
    position_ += n;
    // Reading exactly up to the end does not set eof: with 4 bytes left, asking for 4 leaves it
    // clear, asking for 8 returns 4 and sets it.
    if (n < size) eof_ = true;
    return n;
}

int32_t Blob::write(const void* buffer, int32_t size) {
    if (size < 0) return -1;
    if (size == 0) return 0;
    const int64_t end = int64_t(position_) + size;
    const uint8_t* source = static_cast<const uint8_t*>(buffer);
    if (end > size_) {
        // A source inside this blob's own buffer must follow the buffer if growing moves it.
        const bool ownBytes = data_ && source >= data_ && source < data_ + capacity_;
        const std::ptrdiff_t sourceOffset = ownBytes ? source - data_ : 0;
        GrowBlob(this, end);  // beyond 2^30 this throws before anything changes
        if (ownBytes) source = data_ + sourceOffset;
        size_ = static_cast<int32_t>(end);
    }
    // The source may overlap the destination when it lies in this blob, which memcpy does not
    // allow.
    std::memmove(data_ + position_, source, static_cast<size_t>(size));
    position_ = static_cast<int32_t>(end);
    return size;
}
