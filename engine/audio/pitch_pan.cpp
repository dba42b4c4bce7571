#include "audio/pitch_pan.h"
#include <cmath>
#include <AL/alext.h>

namespace {

// How far to the side a mono sound at pan -100 or 100 is placed. The mixer spreads the front
// 60 degrees to either side over the whole width of stereo speakers, so 100 plays from the
// right speaker alone and 50 halfway there; with headphones (HRTF) it is 60 degrees.
constexpr float kFullPanAzimuth = 1.0471976f;  // 60 degrees
// Where the mixer puts the left and right channels of a stereo source unless told otherwise
// (AL_EXT_STEREO_ANGLES: radians, counter-clockwise, so the left channel's angle is positive).
constexpr float kStereoAngle = 0.5235988f;  // 30 degrees

}  // namespace

void SetSourcePitch(ALuint source, int32_t pitch) {
    alSourcef(source, AL_PITCH, static_cast<float>(ClampPitch(pitch) / 100.0));
}

void SetSourcePan(ALuint source, int32_t channels, int32_t pan) {
    const float t = static_cast<float>(ClampPan(pan)) / kMaxPan;
    if (channels == 1) {
        // Relative to the listener, one unit away, so distance never lowers the volume.
        const float azimuth = t * kFullPanAzimuth;
        alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(source, AL_POSITION, std::sin(azimuth), 0.0f, -std::cos(azimuth));
    } else if (channels == 2) {
        ALfloat angles[2] = {kStereoAngle, -kStereoAngle};
        if (t > 0) angles[0] = kStereoAngle - t * 2 * kStereoAngle;  // left moves right
        if (t < 0) angles[1] = -kStereoAngle - t * 2 * kStereoAngle;  // right moves left
        alSourcefv(source, AL_STEREO_ANGLES, angles);
    }
}
