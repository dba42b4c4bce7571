#include "zlib_zeros.h"

#include <zlib.h>

#include <stdexcept>

namespace testing_support {

namespace {

constexpr int64_t kSegment = int64_t(1) << 24;

// Runs deflate over input (or none) with the flush mode and appends what it writes to out.
void Deflate(z_stream& codec, const std::vector<uint8_t>& input, int flush, std::vector<uint8_t>& out) {
    codec.next_in = const_cast<Bytef*>(input.data());
    codec.avail_in = uInt(input.size());
    uint8_t piece[1 << 16];
    do {
        codec.next_out = piece;
        codec.avail_out = sizeof piece;
        if (deflate(&codec, flush) == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
        out.insert(out.end(), piece, piece + (sizeof piece - codec.avail_out));
    } while (codec.avail_out == 0);
}

}  // namespace

std::vector<uint8_t> ZlibOfZeros(int64_t size) {
    if (size <= 0 || size % kSegment != 0) throw std::invalid_argument("size");
    const std::vector<uint8_t> zeros(kSegment, 0);
    z_stream codec{};
    if (deflateInit(&codec, Z_BEST_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    // After a full flush deflate forgets what came before, so every later segment of zeros
    // gives the same bytes: the first output holds the header, the second one segment.
    std::vector<uint8_t> head, segment, tail;
    Deflate(codec, zeros, Z_FULL_FLUSH, head);
    Deflate(codec, zeros, Z_FULL_FLUSH, segment);
    Deflate(codec, {}, Z_FINISH, tail);  // empty last block, then the check of 32 MiB
    deflateEnd(&codec);
    if (tail.size() < 4) throw std::runtime_error("no trailer");

    const uLong segmentCheck = adler32(adler32(0, nullptr, 0), zeros.data(), uInt(kSegment));
    uLong check = segmentCheck;
    for (int64_t done = kSegment; done < size; done += kSegment)
        check = adler32_combine(check, segmentCheck, z_off_t(kSegment));
    std::vector<uint8_t> stream = head;
    for (int64_t done = kSegment; done < size; done += kSegment)
        stream.insert(stream.end(), segment.begin(), segment.end());
    stream.insert(stream.end(), tail.begin(), tail.end() - 4);
    for (int shift = 24; shift >= 0; shift -= 8) stream.push_back(uint8_t(check >> shift));
    return stream;
}

}  // namespace testing_support
