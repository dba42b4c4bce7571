#pragma once
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "io/stream.h"

// A stream over a byte vector whose direction can be restricted and whose writes can be
// cut off after a budget, for exercising the image adapter on its own. Records the
// origins seek was called with, and counts the reads that found the end of the data; a
// decoder that keeps reading past the end (it would spin forever) ends the process with
// exit code kKeptReadingPastTheEnd once maxReadsAtEnd is exceeded, when that is set.
class MemoryStream : public RefImpl<IStream> {
public:
    explicit MemoryStream(std::string bytes = "", bool readable = true, bool writeable = true)
        : bytes_(bytes.begin(), bytes.end()), readable_(readable), writeable_(writeable) {}

    bool isOpen() override { return true; }
    bool isReadable() override { return readable_; }
    bool isWriteable() override { return writeable_; }
    bool close() override { return false; }
    int32_t tell() override { return position_; }
    bool seek(int32_t offset, int32_t origin) override {
        origins.push_back(origin);
        int64_t base = origin == BEG ? 0 : origin == CUR ? position_ : int64_t(bytes_.size());
        int64_t target = base + offset;
        if (origin < BEG || origin > END || target < 0 || target > int64_t(bytes_.size()))
            return false;
        position_ = int32_t(target);
        return true;
    }
    int32_t read(void* buffer, int32_t size) override {
        if (!readable_ || size < 0) return -1;
        int32_t n = std::min<int32_t>(size, int32_t(bytes_.size()) - position_);
        if (n > 0) std::memcpy(buffer, bytes_.data() + position_, size_t(n));
        position_ += n;
        if (n < size && ++readsAtEnd > maxReadsAtEnd && maxReadsAtEnd >= 0) {
            std::fprintf(stderr, "kept reading past the end: %d reads\n", int(readsAtEnd));
            std::fflush(stderr);
            std::_Exit(kKeptReadingPastTheEnd);
        }
        return n;
    }
    int32_t write(const void* buffer, int32_t size) override {
        if (!writeable_ || size < 0) return -1;
        int32_t n = std::min(size, writeBudget);
        writeBudget -= n;
        if (size_t(position_) + size_t(n) > bytes_.size()) bytes_.resize(size_t(position_) + n);
        if (n > 0) std::memcpy(bytes_.data() + position_, buffer, size_t(n));
        position_ += n;
        return n;
    }
    bool flush() override { return true; }
    bool eof() override { return size_t(position_) >= bytes_.size(); }

    std::string bytes() const { return std::string(bytes_.begin(), bytes_.end()); }

    static constexpr int kKeptReadingPastTheEnd = 3;
    int32_t writeBudget = 0x7FFFFFFF;
    std::vector<int32_t> origins;
    int readsAtEnd = 0;
    int maxReadsAtEnd = -1;  // no limit

private:
    std::vector<char> bytes_;
    int32_t position_ = 0;
    bool readable_;
    bool writeable_;
};
