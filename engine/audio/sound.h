#pragma once
#include <cstdint>
#include "core/refcounted.h"
#include "io/stream.h"

// A sound that can be played, stopped, rewound, looped, seeked and have its volume, pitch
// and pan set. Lengths and positions count sample frames; volumes and pitches are integer
// percentages, pans -100 (left) to 100 (right) (audio/pitch_pan.h). Pitch and pan are
// clamped to their ranges and take effect at once, while playing too.
class ISound : public IRefCounted {
public:
    virtual void play() = 0;
    virtual void stop() = 0;  // the position stays where it is
    virtual void reset() = 0;
    virtual bool isPlaying() = 0;
    virtual bool isSeekable() = 0;
    virtual int32_t getLength() = 0;  // 0 when the sound cannot seek
    virtual bool getRepeat() = 0;
    virtual void setRepeat(bool repeat) = 0;
    virtual int32_t getVolume() = 0;
    virtual void setVolume(int32_t volume) = 0;
    virtual int32_t getPosition() = 0;
    virtual void setPosition(int32_t position) = 0;
    virtual int32_t getPitch() = 0;
    virtual void setPitch(int32_t pitch) = 0;
    virtual int32_t getPan() = 0;
    virtual void setPan(int32_t pan) = 0;
};

// A short sound fired many times over itself: each play starts another playback.
class ISoundEffect : public IRefCounted {
public:
    virtual void play() = 0;
    virtual void stop() = 0;  // ends every playback
    virtual int32_t getVolume() = 0;
    virtual void setVolume(int32_t volume) = 0;
    // Every playback, those sounding included, has the effect's pitch and pan.
    virtual int32_t getPitch() = 0;
    virtual void setPitch(int32_t pitch) = 0;
    virtual int32_t getPan() = 0;
    virtual void setPan(int32_t pan) = 0;
};

// Decodes a sound from any readable stream; empty when the stream is not readable, its
// data is no sound the decoder knows or is damaged, or no audio device is open.
// Non-streamed sounds are decoded whole now; a streamed sound keeps a reference to the
// stream and decodes from it, on the audio thread, while it plays: from then on nothing
// else may use that stream. Either way the sound is the whole stream, from its start.
// Throws OutOfMemory when memory runs out.
Ref<ISound> LoadSound(IStream* stream, bool streaming);
Ref<ISoundEffect> LoadSoundEffect(IStream* stream);
