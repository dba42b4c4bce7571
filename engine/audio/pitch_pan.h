#pragma once
#include <cstdint>
#include <AL/al.h>

// Pitch and pan cross the engine as integers and reach the mixer as source properties.
// Pitch is a percentage of the recorded speed: 200 plays an octave higher in half the time.
// Pan runs from -100 (left) through 0 (centre) to 100 (right).
constexpr int32_t kMinPitch = 1;
constexpr int32_t kMaxPitch = 1000;
constexpr int32_t kMinPan = -100;
constexpr int32_t kMaxPan = 100;

inline int32_t ClampPitch(int32_t pitch) {
    return pitch < kMinPitch ? kMinPitch : pitch > kMaxPitch ? kMaxPitch : pitch;
}
inline int32_t ClampPan(int32_t pan) { return pan < kMinPan ? kMinPan : pan > kMaxPan ? kMaxPan : pan; }

void SetSourcePitch(ALuint source, int32_t pitch);

// A mono sound is placed on an arc in front of the listener, -100 at its left end and 100
// at its right, wide enough that on stereo speakers they play from one speaker only. A
// stereo sound keeps its two channels and moves the one on the far side over towards the
// near side: at 100 the left channel plays where the right one does. Other layouts (quad,
// 5.1, ...) are not panned.
void SetSourcePan(ALuint source, int32_t channels, int32_t pan);
