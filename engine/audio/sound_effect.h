#pragma once
#include <memory>
#include <vector>
#include <AL/al.h>
#include "audio/audio_device.h"
#include "audio/mixer_objects.h"
#include "audio/sound.h"
#include "audio/sound_decoder.h"

// A short sound decoded whole into one buffer and played by as many sources as there are
// overlapping playbacks, up to kMaxVoices; past that the oldest playback starts over.
class SoundEffect final : public RefImpl<ISoundEffect> {
public:
    static constexpr size_t kMaxVoices = 16;

    // Empty when the data is damaged or the mixer refuses it.
    static Ref<SoundEffect> Create(std::shared_ptr<AudioDevice> device, SoundDecoder& decoder);

    void play() override;
    void stop() override;
    int32_t getVolume() override;
    void setVolume(int32_t volume) override;
    int32_t getPitch() override { return pitch_; }
    void setPitch(int32_t pitch) override;
    int32_t getPan() override { return pan_; }
    void setPan(int32_t pan) override;

    // How many playbacks are sounding now.
    int32_t playingCount();

private:
    SoundEffect(std::shared_ptr<AudioDevice> device, MixerBuffer buffer, int32_t channels,
                std::vector<MixerSource> voices);
    ~SoundEffect() override;  // released through unref only
    ALuint idleVoice();

    std::shared_ptr<AudioDevice> device_;  // kept until the sources are gone
    MixerBuffer buffer_;
    std::vector<MixerSource> voices_;      // deleted before the buffer they play
    size_t oldest_ = 0;  // the voice to start over when every voice is busy
    int32_t channels_;
    float gain_ = 1.0f;
    int32_t pitch_ = 100;
    int32_t pan_ = 0;
};
