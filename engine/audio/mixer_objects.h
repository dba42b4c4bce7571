#pragma once
#include <cstdint>
#include <AL/al.h>

// Thin helpers over the mixer's sources and buffers. They report failure by value (0 or
// false) and never read the mixer's error state, which another thread may be changing.

// A new source, or 0 when the mixer has none left.
ALuint NewMixerSource();
// A new buffer holding frames of 16-bit samples in the given format and rate, or 0.
ALuint NewMixerBuffer(ALenum format, const int16_t* samples, int32_t bytes, int32_t rate);
// Fills an existing buffer; false when the mixer refused the data.
bool FillMixerBuffer(ALuint buffer, ALenum format, const int16_t* samples, int32_t bytes,
                     int32_t rate);
ALint MixerSourceState(ALuint source);
