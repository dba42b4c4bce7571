/*
 * Plays one decoded buffer through a pool of sources, so an effect can overlap itself. Each play
 * takes a voice that is not sounding, adds one while the pool has room, or else restarts a busy
 * one. Voices stay in the pool once made, so a change of volume, pitch or pan goes to all of them,
 * and a new voice is given the current values before its first use.
 */
#include "audio/sound_effect.h"
#include <new>
#include "audio/mixer_objects.h"
#include "audio/pitch_pan.h"
#include "audio/volume.h"
#include "core/out_of_memory.h"

// Makes no source yet: loading succeeds even when the mixer has none left, and play then does
// nothing until one can be had.
Ref<SoundEffect> SoundEffect::Create(std::shared_ptr<AudioDevice> device, SoundDecoder& decoder) {
    std::vector<MixerSource> voices;
    voices.reserve(kMaxVoices);  // so that play never allocates
    std::vector<int16_t> samples;
    if (!decoder.readAll(samples, kMaxDecodedBytes)) return nullptr;
    const int32_t bytes = static_cast<int32_t>(samples.size() * sizeof(int16_t));
    MixerBuffer buffer =
        MixerBuffer::Create(decoder.format(), samples.data(), bytes, decoder.sampleRate());
    if (!buffer) return nullptr;
    SoundEffect* effect = new (std::nothrow) SoundEffect(std::move(device), std::move(buffer),
                                                         decoder.channels(), std::move(voices));
    if (!effect) throw OutOfMemory();
    return Ref<SoundEffect>::adopt(effect);
}

SoundEffect::SoundEffect(std::shared_ptr<AudioDevice> device, MixerBuffer buffer,
                         int32_t channels, std::vector<MixerSource> voices)
    : device_(std::move(device)),
      buffer_(std::move(buffer)),
      voices_(std::move(voices)),
      channels_(channels) {}

// Stopped together, so no playback outlives another by a mixer period.
SoundEffect::~SoundEffect() { stop(); }

ALuint SoundEffect::idleVoice() {
    for (const MixerSource& voice : voices_) {
        // A voice that has run to its end or was stopped counts as idle, and already has its
        // buffer and properties.
        if (voice.state() != AL_PLAYING) return voice.id();
    }
    if (voices_.size() < kMaxVoices) {
        MixerSource voice = MixerSource::Create();
        if (voice) {
            alSourcei(voice.id(), AL_BUFFER, static_cast<ALint>(buffer_.id()));
            alSourcef(voice.id(), AL_GAIN, MixerGain(gain_));
            SetSourcePitch(voice.id(), pitch_);
            SetSourcePan(voice.id(), channels_, pan_);
            voices_.push_back(std::move(voice));  // room was reserved: never throws
            return voices_.back().id();
        }
    }
    // Every voice is busy (or the mixer has no more): the oldest playback starts over.
    if (voices_.empty()) return 0;
    const ALuint voice = voices_[oldest_].id();
    // Takes the voices in turn: with four, all busy, index 3 is followed by (3 + 1) % 4 = 0. The
    // pool never shrinks, so the index stays valid.
    oldest_ = (oldest_ + 1) % voices_.size();
    return voice;
}

void SoundEffect::play() {
    const ALuint voice = idleVoice();
    if (!voice) return;
    // An idle voice and one cut off in mid-playback both begin at the first frame.
    alSourceRewind(voice);
    alSourcePlay(voice);
}

void SoundEffect::stop() {
    // Large enough because idleVoice adds no voice beyond kMaxVoices; a fixed array also spares
    // the destructor an allocation.
    ALuint ids[kMaxVoices];
    ALsizei count = 0;
    for (const MixerSource& voice : voices_) ids[count++] = voice.id();
    if (count > 0) alSourceStopv(count, ids);
}

int32_t SoundEffect::getVolume() { return GainToPercent(gain_); }

void SoundEffect::setVolume(int32_t volume) {
    gain_ = PercentToGain(volume);
    // Idle voices are included, since idleVoice hands them out again without resending the gain.
    for (const MixerSource& voice : voices_) alSourcef(voice.id(), AL_GAIN, MixerGain(gain_));
}

void SoundEffect::setPitch(int32_t pitch) {
    pitch_ = ClampPitch(pitch);
    for (const MixerSource& voice : voices_) SetSourcePitch(voice.id(), pitch_);
}

void SoundEffect::setPan(int32_t pan) {
    pan_ = ClampPan(pan);
    for (const MixerSource& voice : voices_) SetSourcePan(voice.id(), channels_, pan_);
}

int32_t SoundEffect::playingCount() {
    int32_t count = 0;
    // The comparison adds 1 or 0, so three voices with two sounding give 2.
    for (const MixerSource& voice : voices_) count += voice.state() == AL_PLAYING;
    return count;
}
