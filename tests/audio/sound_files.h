#pragma once
#include <cstdint>
#include <string>
#include "io/blob.h"

// Real sound files made by the encoder itself, in memory, for the audio tests.
namespace sound_files {

struct Tone {
    int32_t format;       // the encoder's major | subtype format, for example SF_FORMAT_WAV | SF_FORMAT_PCM_16
    int32_t channels;
    int32_t sampleRate;
    int32_t frames;
    double frequency = 440.0;
    double amplitude = 0.5;  // of full scale
};

// The encoded bytes of a sine tone; empty when the encoder refuses the format.
std::string Encode(const Tone& tone);

// A new blob (position 0) holding the bytes.
Ref<Blob> MakeBlob(const std::string& bytes);

}  // namespace sound_files
