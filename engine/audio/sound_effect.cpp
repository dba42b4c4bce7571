/*
 * Plays overlapping copies of one decoded buffer through a pool of sources that grows on demand.
 * play asks idleVoice for a source and restarts it; voices that fall silent stay in the pool for
 * reuse until the effect is destroyed. One gain applies to the whole pool.
 */
#include "audio/sound_effect.h"
#include <new>
#include "audio/mixer_objects.h"
#include "audio/volume.h"
#include "core/out_of_memory.h"

SoundEffect* SoundEffect::Create(std::shared_ptr<AudioDevice> device, SoundDecoder& decoder) {
    std::vector<ALuint> voices;
    voices.reserve(kMaxVoices);  // so that play never allocates
    std::vector<int16_t> samples;
    if (!decoder.readAll(samples, kMaxDecodedBytes)) return nullptr;
    const int32_t bytes = static_cast<int32_t>(samples.size() * sizeof(int16_t));
    const ALuint buffer =
        NewMixerBuffer(decoder.format(), samples.data(), bytes, decoder.sampleRate());
    if (!buffer) return nullptr;
    SoundEffect* effect = new (std::nothrow) SoundEffect(std::move(device), buffer, std::move(voices));
    if (!effect) {
        // No effect exists whose destructor would free the buffer.
        alDeleteBuffers(1, &buffer);
        throw OutOfMemory();
    }
    return effect;
}

SoundEffect::SoundEffect(std::shared_ptr<AudioDevice> device, ALuint buffer,
                         std::vector<ALuint> voices)
    : device_(std::move(device)), buffer_(buffer), voices_(std::move(voices)) {}

SoundEffect::~SoundEffect() {
    if (!voices_.empty()) {
        alSourceStopv(static_cast<ALsizei>(voices_.size()), voices_.data());
        // Sources go before the buffer, which the mixer will not delete while one of them still
        // uses it.
        alDeleteSources(static_cast<ALsizei>(voices_.size()), voices_.data());
    }
    alDeleteBuffers(1, &buffer_);
}

ALuint SoundEffect::idleVoice() {
    for (ALuint voice : voices_) {
        if (MixerSourceState(voice) != AL_PLAYING) return voice;
    }
    if (voices_.size() < kMaxVoices) {
        const ALuint voice = NewMixerSource();
        if (voice) {
            alSourcei(voice, AL_BUFFER, static_cast<ALint>(buffer_));
            // setVolume reaches only voices already in the pool, so a new one has to pick up the
            // current gain here.
            alSourcef(voice, AL_GAIN, MixerGain(gain_));
            voices_.push_back(voice);
            return voice;
        }
    }
    // Every voice is busy (or the mixer has no more): the oldest playback starts over.
    if (voices_.empty()) return 0;
    const ALuint voice = voices_[oldest_];
    // Steps round the pool at each takeover: with 16 voices, index 15 is followed by (15 + 1) % 16
    // = 0. The pool never shrinks, so the index stays valid.
    oldest_ = (oldest_ + 1) % voices_.size();
    return voice;
}

void SoundEffect::play() {
    const ALuint voice = idleVoice();
    if (!voice) return;
    // A voice taken over may still be playing; this puts it back at the first frame.
    alSourceRewind(voice);
    alSourcePlay(voice);
}

void SoundEffect::stop() {
    if (!voices_.empty()) alSourceStopv(static_cast<ALsizei>(voices_.size()), voices_.data());
}

int32_t SoundEffect::getVolume() { return GainToPercent(gain_); }

void SoundEffect::setVolume(int32_t volume) {
    gain_ = PercentToGain(volume);
    for (ALuint voice : voices_) alSourcef(voice, AL_GAIN, MixerGain(gain_));
}

int32_t SoundEffect::playingCount() {
    int32_t count = 0;
    for (ALuint voice : voices_) count += MixerSourceState(voice) == AL_PLAYING;
    return count;
}
