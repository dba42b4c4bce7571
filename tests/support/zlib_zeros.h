#pragma once
#include <cstdint>
#include <vector>

namespace testing_support {

// A complete zlib stream (header, deflate data, Adler-32) that inflates to size zero bytes,
// for decompression limits. Deflate packs zeros about 1000 to 1, so 2 GiB take about 2 MB.
// Built from one fully flushed deflate segment repeated, so making it costs milliseconds.
// size must be a multiple of 16 MiB.
std::vector<uint8_t> ZlibOfZeros(int64_t size);

}  // namespace testing_support
