/*
 * Runs data through zlib's deflate or inflate by way of one reusable chunk buffer and gathers the
 * output in the caller's blob. A compress or decompress call first makes sure the wanted codec is
 * running, then feeds it the input and empties the chunk whenever it fills. zlib may hold output
 * back between calls, so FinishInto drains the rest and returns the object to idle. The ended and
 * too-large flags carry over from call to call until the stream is ended.
 */
#include "io/zstream.h"

#include <cstring>
#include <vector>

ZStream::ZStream() : chunk_(NewBlob(kDefaultChunkSize)) {}

ZStream::~ZStream() { end(); }

// The blob's size is the chunk size. run and FinishInto point the codec at the buffer anew when
// they start, so resizing it between calls is harmless to a running stream.
void ZStream::setChunkSize(int32_t size) {
    if (size < kMinChunkSize) return;
    chunk_->setSize(size);
}

// Releases codec state just for the mode that is running, so a call on an idle object only resets
// the flags.
void ZStream::end() {
    if (mode_ == Compressing) deflateEnd(&codec_);
    if (mode_ == Decompressing) inflateEnd(&codec_);
    mode_ = Idle;
    ended_ = false;
    tooLarge_ = false;
}

// Keeps a running stream of the same kind. Switching kinds ends the other stream, and output it
// still held is lost. mode_ is set after a successful init, so a failed one leaves the object idle
// and end() has nothing to release.
bool ZStream::start(Mode wanted) {
    if (mode_ == wanted) return true;
    end();
    // Zeroed allocator fields make zlib use its default allocation functions.
    codec_ = z_stream{};
    int result = wanted == Compressing ? deflateInit(&codec_, Z_DEFAULT_COMPRESSION) : inflateInit(&codec_);
    if (result != Z_OK) return false;
    mode_ = wanted;
    return true;
}

bool ZStream::appendChunk(Blob* out, int32_t filled) {
    if (filled <= 0) return true;
    const int32_t oldSize = out->size();
    // In 64 bits: a chunk of 2^30 bytes after 2^30 bytes of output overflows 32.
    if (int64_t(oldSize) + filled > Blob::kMaxCapacity) {
        tooLarge_ = true;
        return false;
    }
    out->setSize(oldSize + filled);
    std::memcpy(out->data() + oldSize, chunk_->data(), size_t(filled));
    return true;
}

bool ZStream::run(const uint8_t* input, int32_t length, Blob* out) {
    if (tooLarge_) return false;
    // The input may live inside out (compress(b, b)): take the bytes before out is reset.
    std::vector<uint8_t> copy;
    if (out->data() && input >= out->data() && input < out->data() + out->capacity()) {
        copy.assign(input, input + length);
        input = copy.data();
    }
    out->setSize(0);
    const int32_t chunk = chunkSize();
    codec_.next_in = const_cast<Bytef*>(input);
    codec_.avail_in = uInt(length);
    codec_.next_out = chunk_->data();
    codec_.avail_out = uInt(chunk);
    while (!ended_) {
        uInt inBefore = codec_.avail_in, outBefore = codec_.avail_out;
        int result = mode_ == Compressing ? deflate(&codec_, Z_NO_FLUSH) : inflate(&codec_, Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            ended_ = true;  // whatever follows the compressed stream is ignored
            break;
        }
        // Z_BUF_ERROR with nothing consumed or produced means the codec is stuck. With a full
        // chunk it merely needs room, which the loop provides; with room left the call fails.
        bool stalled = result == Z_BUF_ERROR && codec_.avail_in == inBefore && codec_.avail_out == outBefore;
        if ((result != Z_OK && result != Z_BUF_ERROR) || (stalled && codec_.avail_out != 0)) return false;
        if (codec_.avail_in == 0) break;
        if (codec_.avail_out == 0) {
            if (!appendChunk(out, chunk)) return false;
            codec_.next_out = chunk_->data();
            codec_.avail_out = uInt(chunk);
        }
    }
    // The last, partly filled chunk: with 512 bytes of room and avail_out at 200, 312 bytes are
    // appended.
    const bool appended = appendChunk(out, chunk - int32_t(codec_.avail_out));
    // The input may be the local copy, which is about to go, so the codec must not keep pointing
    // at it.
    codec_.next_in = nullptr;
    codec_.avail_in = 0;
    return appended;
}

bool ZStream::CompressInto(const uint8_t* input, int32_t length, Blob* out) {
    return start(Compressing) && run(input, length, out);
}

bool ZStream::DecompressInto(const uint8_t* input, int32_t length, Blob* out) {
    return start(Decompressing) && run(input, length, out);
}

bool ZStream::FinishInto(Blob* out) {
    if (mode_ == Idle) return false;
    out->setSize(0);
    if (tooLarge_) {
        end();
        return true;
    }
    const int32_t chunk = chunkSize();
    codec_.next_in = nullptr;
    codec_.avail_in = 0;
    for (;;) {
        codec_.next_out = chunk_->data();
        codec_.avail_out = uInt(chunk);
        int result = Z_STREAM_END;
        // An inflate stream that has already met its end is not called again; its untouched chunk
        // then counts as 0 bytes below.
        if (!ended_) result = mode_ == Compressing ? deflate(&codec_, Z_FINISH) : inflate(&codec_, Z_FINISH);
        if (result == Z_STREAM_ERROR) return false;
        if (codec_.avail_out != 0 || result == Z_STREAM_END || result == Z_DATA_ERROR ||
            result == Z_NEED_DICT || result == Z_MEM_ERROR) {
            break;  // a damaged or incomplete input still hands over what was produced
        }
        if (result == Z_BUF_ERROR && codec_.avail_out == uInt(chunk)) break;  // no progress possible
        if (!appendChunk(out, chunk)) break;
    }
    // If the loop stopped because a full chunk passed the limit, tooLarge_ is set and that chunk
    // is not tried a second time.
    const bool appended = !tooLarge_ && appendChunk(out, chunk - int32_t(codec_.avail_out));
    end();  // past the limit too: the stream cannot go on, and the object is idle again
    return appended;
}
