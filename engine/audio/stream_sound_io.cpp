/*
 * Adapts an engine stream to the decoder's virtual file interface. Each callback that touches the
 * stream recovers its StreamSoundIO from the user pointer and forwards to the method of that name,
 * and all of them work on the stream's single position.
 */
#include "audio/stream_sound_io.h"
#include <cstdint>
#include <cstdio>
#include <limits>

namespace {

// The decoder is C: nothing may unwind through it, so every callback is a plain wrapper.
sf_count_t LengthCallback(void* user) { return static_cast<StreamSoundIO*>(user)->length(); }

sf_count_t SeekCallback(sf_count_t offset, int whence, void* user) {
    return static_cast<StreamSoundIO*>(user)->seek(offset, whence);
}

sf_count_t ReadCallback(void* buffer, sf_count_t count, void* user) {
    return static_cast<StreamSoundIO*>(user)->read(buffer, count);
}

sf_count_t WriteCallback(const void*, sf_count_t, void*) { return 0; }

sf_count_t TellCallback(void* user) { return static_cast<StreamSoundIO*>(user)->tell(); }

SF_VIRTUAL_IO g_callbacks = {LengthCallback, SeekCallback, ReadCallback, WriteCallback,
                             TellCallback};

struct WhenceOrigin {
    int whence;
    int32_t origin;
};

// Translates the C whence values into the stream's own origins, so the two sets need not share
// numbers.
constexpr WhenceOrigin kOrigins[] = {
    {SEEK_SET, IStream::BEG},
    {SEEK_CUR, IStream::CUR},
    {SEEK_END, IStream::END},
};

}  // namespace

SF_VIRTUAL_IO* StreamSoundIO::callbacks() { return &g_callbacks; }

sf_count_t StreamSoundIO::length() {
    const int32_t here = stream_->tell();
    if (here < 0 || !stream_->seek(0, IStream::END)) return -1;
    const int32_t end = stream_->tell();
    // The decoder's next read must continue where it left off: at byte 44 of 5000, this answers
    // 5000 and returns to 44. Failing to get back counts as failure even though the end is known.
    if (!stream_->seek(here, IStream::BEG)) return -1;
    return end;
}

sf_count_t StreamSoundIO::seek(sf_count_t offset, int whence) {
    // Checked before the cast below, which would otherwise turn 2147483648 into a negative offset.
    if (offset < std::numeric_limits<int32_t>::min() || offset > std::numeric_limits<int32_t>::max())
        return -1;
    for (const WhenceOrigin& entry : kOrigins) {
        if (entry.whence != whence) continue;
        if (!stream_->seek(static_cast<int32_t>(offset), entry.origin)) return -1;
        return stream_->tell();
    }
    return -1;
}

sf_count_t StreamSoundIO::read(void* buffer, sf_count_t count) {
    if (count <= 0) return 0;
    char* out = static_cast<char*>(buffer);
    sf_count_t done = 0;
    // Requests beyond 32 bits arrive in pieces the stream can take.
    while (done < count) {
        const sf_count_t left = count - done;
        // A request for 3000000000 bytes goes out as 2147483647 and then 852516353.
        const int32_t piece = left > std::numeric_limits<int32_t>::max()
                                  ? std::numeric_limits<int32_t>::max()
                                  : static_cast<int32_t>(left);
        const int32_t got = stream_->read(out + done, piece);
        if (got <= 0) break;
        done += got;
        // A short piece is taken as the end of the data; what has arrived so far is still
        // reported.
        if (got < piece) break;
    }
    return done;
}

sf_count_t StreamSoundIO::tell() { return stream_->tell(); }
