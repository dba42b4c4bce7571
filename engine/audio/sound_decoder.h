#pragma once
#include <cstdint>
#include <memory>
#include <vector>
#include <AL/al.h>
#include <sndfile.h>
#include "audio/stream_sound_io.h"
#include "core/unique_handle.h"

using SoundFilePtr = UniqueHandle<SNDFILE, sf_close>;

// A sound file being decoded from an engine stream into 16-bit samples, interleaved by
// channel, in a layout the mixer takes as it is.
class SoundDecoder {
public:
    // Null when the data is no sound the decoder recognises, or its rate or channel
    // layout cannot be played.
    static std::unique_ptr<SoundDecoder> Open(IStream* stream);
    ~SoundDecoder() = default;
    SoundDecoder(const SoundDecoder&) = delete;
    SoundDecoder& operator=(const SoundDecoder&) = delete;

    ALenum format() const { return format_; }
    int32_t channels() const { return info_.channels; }
    int32_t sampleRate() const { return info_.samplerate; }
    int32_t frameBytes() const { return info_.channels * static_cast<int32_t>(sizeof(int16_t)); }
    // Whether frames() is known and positions can be set.
    bool seekable() const { return seekable_; }
    // The frame count the file declares (not trusted for allocation).
    int64_t frames() const { return info_.frames; }

    // Decodes up to count frames into out (room for count * channels() samples); answers
    // the frames decoded, 0 at the end of the data or on damaged data.
    int32_t read(int16_t* out, int32_t count);
    bool seek(int64_t frame);
    // Decodes everything left into samples, refusing more than maxBytes in all.
    bool readAll(std::vector<int16_t>& samples, int64_t maxBytes);

private:
    SoundDecoder(std::unique_ptr<StreamSoundIO> io, SoundFilePtr file, const SF_INFO& info,
                 ALenum format);

    std::unique_ptr<StreamSoundIO> io_;
    SoundFilePtr file_;  // closed before the stream adapter it reads through
    SF_INFO info_;
    ALenum format_;
    bool seekable_;
};

// The largest fully decoded sound: what a mixer buffer can take, as for a Blob.
constexpr int64_t kMaxDecodedBytes = int64_t(1) << 30;
