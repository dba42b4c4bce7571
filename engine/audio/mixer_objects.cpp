/*
 * Creates, moves and deletes the mixer's sources and buffers, and loads samples into buffers.
 * Success is judged by asking the mixer about the object itself, not by an error code. An id of 0
 * means empty, so a reset or moved-from object deletes nothing.
 */
#include "audio/mixer_objects.h"

MixerSource MixerSource::Create() {
    MixerSource source;
    alGenSources(1, &source.id_);
    if (source.id_ != 0 && !alIsSource(source.id_)) source.id_ = 0;
    return source;
}

MixerSource& MixerSource::operator=(MixerSource&& o) noexcept {
    if (this != &o) {
        reset();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void MixerSource::reset() {
    if (id_ != 0) alDeleteSources(1, &id_);
    id_ = 0;
}

ALint MixerSource::state() const { return MixerSourceState(id_); }

MixerBuffer MixerBuffer::Create() {
    MixerBuffer buffer;
    alGenBuffers(1, &buffer.id_);
    if (buffer.id_ != 0 && !alIsBuffer(buffer.id_)) buffer.id_ = 0;
    return buffer;
}

MixerBuffer MixerBuffer::Create(ALenum format, const int16_t* samples, int32_t bytes,
                                int32_t rate) {
    MixerBuffer buffer = Create();
    if (buffer && !FillMixerBuffer(buffer.id(), format, samples, bytes, rate)) buffer.reset();
    return buffer;
}

MixerBuffer& MixerBuffer::operator=(MixerBuffer&& o) noexcept {
    if (this != &o) {
        reset();
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void MixerBuffer::reset() {
    if (id_ != 0) alDeleteBuffers(1, &id_);
    id_ = 0;
}

bool FillMixerBuffer(ALuint buffer, ALenum format, const int16_t* samples, int32_t bytes,
                     int32_t rate) {
    alBufferData(buffer, format, samples, bytes, rate);
    // No real size is -1, so a query the mixer rejects counts as failure even when bytes is 0.
    ALint size = -1;
    ALint frequency = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    return size == bytes && frequency == rate;
}

ALint MixerSourceState(ALuint source) {
    // A rejected query leaves this value untouched, so an invalid id, 0 included, reads as
    // stopped.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}
