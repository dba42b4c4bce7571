// Compressed data of any kind, fed in pieces: decompression fails or ends, finish always
// makes the stream idle, and the output never outgrows what deflate can expand to.
#include <cstdlib>
#include "io/zstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > (1u << 16)) return 0;
    // The first byte picks the chunk size and the piece length.
    const int32_t chunk = 32 + data[0] * 4;
    const size_t piece = 1 + data[0] % 61;
    data += 1;
    size -= 1;
    Ref<ZStream> z = Ref<ZStream>::adopt(new ZStream());
    z->setChunkSize(chunk);
    Ref<Blob> out = NewBlob(0);
    int64_t produced = 0;
    for (size_t at = 0; at < size; at += piece) {
        const size_t n = size - at < piece ? size - at : piece;
        if (!z->DecompressInto(data + at, int32_t(n), out.get())) break;
        produced += out->size();
    }
    if (!z->FinishInto(out.get()) || z->mode() != ZStream::Idle) std::abort();
    produced += out->size();
    if (produced > int64_t(size) * 1032 + 65536) std::abort();
    return 0;
}
