#pragma once
#include <cstdint>
#include <AL/al.h>

// The mixer's sources and buffers, each owned by one object that deletes it when it goes, so
// no error path deletes by hand. They report failure by value (an empty object, false) and
// never read the mixer's error state, which another thread may be changing.
//
// The mixer refuses to delete a buffer that a source still uses: whoever holds both detaches
// the buffer first (or deletes the source first: declare the source after the buffer).

// One source; deleting it stops what it plays.
class MixerSource {
public:
    MixerSource() = default;
    // A new source; empty when the mixer has none left.
    static MixerSource Create();
    ~MixerSource() { reset(); }
    MixerSource(MixerSource&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    MixerSource& operator=(MixerSource&& o) noexcept;
    MixerSource(const MixerSource&) = delete;
    MixerSource& operator=(const MixerSource&) = delete;

    ALuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void reset();

    // AL_PLAYING, AL_PAUSED, AL_STOPPED or AL_INITIAL.
    ALint state() const;

private:
    ALuint id_ = 0;
};

// One buffer of 16-bit sample frames.
class MixerBuffer {
public:
    MixerBuffer() = default;
    // A new buffer without data; empty when the mixer refuses one.
    static MixerBuffer Create();
    // A new buffer holding the samples in the given format and rate; empty when refused.
    static MixerBuffer Create(ALenum format, const int16_t* samples, int32_t bytes, int32_t rate);
    ~MixerBuffer() { reset(); }
    MixerBuffer(MixerBuffer&& o) noexcept : id_(o.id_) { o.id_ = 0; }
    MixerBuffer& operator=(MixerBuffer&& o) noexcept;
    MixerBuffer(const MixerBuffer&) = delete;
    MixerBuffer& operator=(const MixerBuffer&) = delete;

    ALuint id() const { return id_; }
    explicit operator bool() const { return id_ != 0; }
    void reset();

private:
    ALuint id_ = 0;
};

// Fills an existing buffer (not queued on any source); false when the mixer refused the data.
bool FillMixerBuffer(ALuint buffer, ALenum format, const int16_t* samples, int32_t bytes,
                     int32_t rate);
ALint MixerSourceState(ALuint source);
