#pragma once
#include <sndfile.h>
#include "core/refcounted.h"
#include "io/stream.h"

// Lets the decoder read, seek and tell on an engine stream. Holds one reference to the
// stream for its own lifetime. Writing is not offered: sounds are only ever read.
class StreamSoundIO {
public:
    explicit StreamSoundIO(IStream* stream) : stream_(Ref<IStream>::share(stream)) {}
    StreamSoundIO(const StreamSoundIO&) = delete;  // the decoder keeps its address
    StreamSoundIO& operator=(const StreamSoundIO&) = delete;

    IStream* stream() const { return stream_.get(); }

    // The decoder's callback table; the user data handed with it is a StreamSoundIO*.
    static SF_VIRTUAL_IO* callbacks();

    // Byte length, found by seeking to the end and back; -1 when the stream cannot tell.
    sf_count_t length();
    // whence is SEEK_SET, SEEK_CUR or SEEK_END; answers the new position or -1, leaving
    // the stream where it was for any other whence or an offset beyond 32 bits.
    sf_count_t seek(sf_count_t offset, int whence);
    sf_count_t read(void* buffer, sf_count_t count);
    sf_count_t tell();

private:
    Ref<IStream> stream_;
};
