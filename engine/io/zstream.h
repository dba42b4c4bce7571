#pragma once
#include <cstdint>
#include <zlib.h>
#include "io/blob.h"
#include "core/refcounted.h"

// zlib (RFC 1950) compression or decompression of data fed in several calls. At most one
// codec stream runs at a time; each call replaces the content of `out` with the output the
// codec produced for that call, and FinishInto flushes what it still holds.
//
// A call whose output would pass the blob limit (Blob::kMaxCapacity) fails like a codec
// error rather than throwing, so a script can catch a decompression bomb. The stream is then
// over: later calls of the same kind fail, and FinishInto ends it without further output
// (or, when its own output passes the limit, ends it and fails).
class ZStream : public RefImpl<IRefCounted> {
public:
    enum Mode : int32_t { Idle = -1, Compressing = 0, Decompressing = 1 };

    ZStream();

    bool CompressInto(const uint8_t* input, int32_t length, Blob* out);
    bool DecompressInto(const uint8_t* input, int32_t length, Blob* out);
    bool FinishInto(Blob* out);

    Mode mode() const { return mode_; }
    int32_t chunkSize() const { return chunk_->size(); }
    // Sizes below 32 are ignored: the codec needs a little room per call.
    void setChunkSize(int32_t size);

    static constexpr int32_t kDefaultChunkSize = 512;
    static constexpr int32_t kMinChunkSize = 32;

protected:
    ~ZStream() override;

private:
    bool start(Mode wanted);
    void end();
    bool run(const uint8_t* input, int32_t length, Blob* out);
    // Appends the first filled bytes of the chunk buffer to out; false (out unchanged) when
    // out would pass the blob limit.
    bool appendChunk(Blob* out, int32_t filled);

    Mode mode_ = Idle;
    z_stream codec_{};
    Ref<Blob> chunk_;
    // Set when the decompressor met the end of its stream; later input is ignored.
    bool ended_ = false;
    // Set when a call's output passed the blob limit; the stream produces nothing more.
    bool tooLarge_ = false;
};
