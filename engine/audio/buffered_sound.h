#pragma once
#include "audio/mixer_sound.h"
#include "audio/sound_decoder.h"

// A sound decoded whole into one mixer buffer; it no longer needs its stream.
class BufferedSound final : public Sound {
public:
    // Decodes everything now; empty when the data is damaged or the mixer refuses it.
    static Ref<BufferedSound> Create(std::shared_ptr<AudioDevice> device, SoundDecoder& decoder);

    void play() override;
    void stop() override;
    void reset() override { setPosition(0); }
    bool isPlaying() override;
    bool isSeekable() override { return true; }
    int32_t getLength() override { return length_; }
    bool getRepeat() override { return repeat_; }
    void setRepeat(bool repeat) override;
    int32_t getPosition() override;
    void setPosition(int32_t position) override;

private:
    BufferedSound(std::shared_ptr<AudioDevice> device, MixerSource source, int32_t channels,
                  MixerBuffer buffer, int32_t length);
    ~BufferedSound() override;

    MixerBuffer buffer_;
    int32_t length_;
    // Where play starts while the source is not playing. A source that ran to its end on
    // its own (started_ still set) is back at the start.
    int32_t position_ = 0;
    bool started_ = false;
    bool repeat_ = false;
};
