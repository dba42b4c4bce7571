#pragma once
#include <memory>
#include <AL/al.h>
#include "audio/audio_device.h"
#include "audio/mixer_objects.h"
#include "audio/sound.h"

// What every Sound has: the device it plays on, one mixer source and its volume. The two
// kinds (decoded whole, streamed) derive from it.
class Sound : public RefImpl<ISound> {
public:
    int32_t getVolume() override;
    void setVolume(int32_t volume) override;

protected:
    Sound(std::shared_ptr<AudioDevice> device, MixerSource source);
    ~Sound() override = default;  // released through unref only

    ALuint source() const { return source_.id(); }
    AudioDevice* device() const { return device_.get(); }

private:
    std::shared_ptr<AudioDevice> device_;  // kept until the source is gone
    MixerSource source_;
    float gain_ = 1.0f;
};
