#pragma once
#include <cstdarg>
#include <cstddef>

// A printf target that grows by doubling until the text fits and never shrinks, so
// messages of any length come out whole and steady use allocates nothing.
class FormatBuffer {
public:
    explicit FormatBuffer(size_t initialSize) : initialSize_(initialSize) {}
    ~FormatBuffer();
    FormatBuffer(const FormatBuffer&) = delete;
    FormatBuffer& operator=(const FormatBuffer&) = delete;

    // Formats into the buffer (allocated on first use) and returns the text; length() is
    // its byte count. A format the formatter rejects outright gives the empty text.
    // Throws OutOfMemory when the buffer cannot grow.
    const char* format(const char* format, va_list args);
    size_t length() const { return length_; }
    size_t capacity() const { return size_; }

private:
    void grow(size_t size);

    size_t initialSize_;
    char* data_ = nullptr;
    size_t size_ = 0;
    size_t length_ = 0;
};
