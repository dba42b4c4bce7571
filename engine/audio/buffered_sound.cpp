#include "audio/buffered_sound.h"
#include <algorithm>
#include <new>
#include <vector>
#include "audio/mixer_objects.h"
#include "core/out_of_memory.h"

Ref<BufferedSound> BufferedSound::Create(std::shared_ptr<AudioDevice> device,
                                         SoundDecoder& decoder) {
    std::vector<int16_t> samples;
    if (!decoder.readAll(samples, kMaxDecodedBytes)) return nullptr;
    const int32_t bytes = static_cast<int32_t>(samples.size() * sizeof(int16_t));
    MixerBuffer buffer =
        MixerBuffer::Create(decoder.format(), samples.data(), bytes, decoder.sampleRate());
    if (!buffer) return nullptr;
    MixerSource source = MixerSource::Create();
    if (!source) return nullptr;
    alSourcei(source.id(), AL_BUFFER, static_cast<ALint>(buffer.id()));
    const int32_t length = static_cast<int32_t>(samples.size() / decoder.channels());
    // Should the sound not be made, the source (declared after the buffer) is deleted
    // first, which lets go of the buffer.
    BufferedSound* sound = new (std::nothrow) BufferedSound(
        std::move(device), std::move(source), decoder.channels(), std::move(buffer), length);
    if (!sound) throw OutOfMemory();
    return Ref<BufferedSound>::adopt(sound);
}

BufferedSound::BufferedSound(std::shared_ptr<AudioDevice> device, MixerSource source,
                             int32_t channels, MixerBuffer buffer, int32_t length)
    : Sound(std::move(device), std::move(source), channels),
      buffer_(std::move(buffer)),
      length_(length) {}

// The source lets go of the buffer before the buffer is deleted; the source goes last.
BufferedSound::~BufferedSound() {
    alSourceStop(source());
    alSourcei(source(), AL_BUFFER, 0);
}

void BufferedSound::play() {
    // Nothing to play: an empty sound is over as soon as it starts, repeating or not.
    if (length_ == 0 || MixerSourceState(source()) == AL_PLAYING) return;
    const int32_t start = getPosition();
    // A sound at rest can have been moved to length_, which is no frame to start on: with length_
    // 1000, position 999 starts at 999 and 1000 starts at 0.
    alSourcei(source(), AL_SAMPLE_OFFSET, start < length_ ? start : 0);
    alSourcePlay(source());
    started_ = true;
}

void BufferedSound::stop() {
    // Must precede alSourceStop: afterwards getPosition would find a silent source with started_
    // set, take it for a natural end and answer 0.
    position_ = getPosition();
    alSourceStop(source());
    started_ = false;
}

bool BufferedSound::isPlaying() { return MixerSourceState(source()) == AL_PLAYING; }

void BufferedSound::setRepeat(bool repeat) {
    repeat_ = repeat;
    alSourcei(source(), AL_LOOPING, repeat ? AL_TRUE : AL_FALSE);
}

int32_t BufferedSound::getPosition() {
    if (MixerSourceState(source()) == AL_PLAYING) {
        ALint offset = 0;
        alGetSourcei(source(), AL_SAMPLE_OFFSET, &offset);
        return offset;
    }
    if (started_) {
        started_ = false;
        position_ = 0;
    }
    return position_;
}

void BufferedSound::setPosition(int32_t position) {
    position = std::clamp(position, 0, length_);
    if (MixerSourceState(source()) != AL_PLAYING) {
        // Otherwise the next getPosition would see a finished run and throw the new position away.
        started_ = false;
        position_ = position;
        return;
    }
    if (position < length_) {
        alSourcei(source(), AL_SAMPLE_OFFSET, position);
    } else if (repeat_) {
        alSourcei(source(), AL_SAMPLE_OFFSET, 0);
    } else {
        // Moved to the very end: the sound has finished.
        stop();
        position_ = 0;
    }
}
