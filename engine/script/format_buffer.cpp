/*
 * Formats text with vsnprintf into an owned buffer, retrying with a larger one until the whole
 * result fits.
 */
#include "script/format_buffer.h"
#include <cstdio>
#include <cstring>
#include <new>
#include "core/out_of_memory.h"

FormatBuffer::~FormatBuffer() { delete[] data_; }

void FormatBuffer::grow(size_t size) {
    char* data = new (std::nothrow) char[size];
    if (!data) throw OutOfMemory();
    delete[] data_;
    data_ = data;
    size_ = size;
}

const char* FormatBuffer::format(const char* format, va_list args) {
    if (!data_) grow(initialSize_ > 0 ? initialSize_ : 1);
    for (;;) {
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(data_, size_, format, copy);
        va_end(copy);
        if (n < 0) {
            data_[0] = '\0';
            length_ = 0;
            return data_;
        }
        if (static_cast<size_t>(n) < size_) {
            length_ = static_cast<size_t>(n);
            return data_;
        }
        // n leaves out the terminator, so the size must exceed it: at 256 bytes, n = 256 doubles
        // to 512. The old text is dropped, since the loop formats again.
        size_t size = size_;
        while (size <= static_cast<size_t>(n)) size *= 2;
        grow(size);
    }
}
