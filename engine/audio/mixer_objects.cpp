/*
 * Wraps mixer calls so that success is judged by asking about the object afterwards.
 */
#include "audio/mixer_objects.h"

ALuint NewMixerSource() {
    ALuint source = 0;
    alGenSources(1, &source);
    return source != 0 && alIsSource(source) ? source : 0;
}

bool FillMixerBuffer(ALuint buffer, ALenum format, const int16_t* samples, int32_t bytes,
                     int32_t rate) {
    alBufferData(buffer, format, samples, bytes, rate);
    // Starts at -1 so that a query which writes nothing cannot match the 0 bytes of an empty
    // sound.
    ALint size = -1;
    ALint frequency = 0;
    alGetBufferi(buffer, AL_SIZE, &size);
    alGetBufferi(buffer, AL_FREQUENCY, &frequency);
    return size == bytes && frequency == rate;
}

ALuint NewMixerBuffer(ALenum format, const int16_t* samples, int32_t bytes, int32_t rate) {
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    if (buffer == 0 || !alIsBuffer(buffer)) return 0;
    if (!FillMixerBuffer(buffer, format, samples, bytes, rate)) {
        alDeleteBuffers(1, &buffer);
        return 0;
    }
    return buffer;
}

ALint MixerSourceState(ALuint source) {
    // Kept when the query fails, so callers then treat the source as not playing.
    ALint state = AL_STOPPED;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    return state;
}
