#pragma once
#include <memory>
#include <AL/al.h>
#include "audio/audio_device.h"
#include "audio/mixer_objects.h"
#include "audio/pitch_pan.h"
#include "audio/sound.h"

// What every Sound has: the device it plays on, one mixer source, its channel count and its
// volume, pitch and pan. The two kinds (decoded whole, streamed) derive from it.
class Sound : public RefImpl<ISound> {
public:
    int32_t getVolume() override;
    void setVolume(int32_t volume) override;
    int32_t getPitch() override { return pitch_; }
    void setPitch(int32_t pitch) override;
    int32_t getPan() override { return pan_; }
    void setPan(int32_t pan) override;

protected:
    Sound(std::shared_ptr<AudioDevice> device, MixerSource source, int32_t channels);
    ~Sound() override = default;  // released through unref only

    ALuint source() const { return source_.id(); }
    AudioDevice* device() const { return device_.get(); }

private:
    std::shared_ptr<AudioDevice> device_;  // kept until the source is gone
    MixerSource source_;
    int32_t channels_;
    float gain_ = 1.0f;
    int32_t pitch_ = 100;
    int32_t pan_ = 0;
};
