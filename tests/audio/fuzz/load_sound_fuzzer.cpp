// Feeds arbitrary bytes to the sound loaders through a Blob: the decoder reads them as a
// streamed sound would (in steps, with seeks), and the whole-sound loaders make sounds and
// effects that are asked everything but to play. Nothing here waits on the audio thread or
// on how far the mixer has played, so a run with a fixed seed repeats exactly;
// play_sound_fuzzer plays what loads.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "audio/audio.h"
#include "audio/sound.h"
#include "audio/sound_decoder.h"
#include "core/log.h"
#include "io/blob.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("ALSOFT_DRIVERS", "null", 1);
    static Log log;
    if (!InitAudio(&log)) std::abort();
    return 0;
}

// Read by the leak checker of sanitizer builds. The Vorbis decoder leaks its header state
// when it refuses a damaged Ogg Vorbis stream (a few kilobytes per refused load, inside the
// system library, out of the engine's reach).
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\n";
}

namespace {

// A streamed sound's steps: a quarter of a second at 44.1 kHz, at most 2^21 frames in all
// (a tiny file may declare hours of silence).
constexpr int32_t kStepFrames = 11025;
constexpr int64_t kMostFrames = int64_t(1) << 21;

void Decode(IStream* stream) {
    std::unique_ptr<SoundDecoder> decoder = SoundDecoder::Open(stream);
    if (!decoder) return;
    std::vector<int16_t> samples(size_t(kStepFrames) * size_t(decoder->channels()));
    for (int64_t total = 0; total < kMostFrames;) {
        const int32_t frames = decoder->read(samples.data(), kStepFrames);
        if (frames <= 0) break;
        if (frames > kStepFrames) std::abort();
        total += frames;
    }
    const int64_t declared = decoder->frames();
    // A stream of unknown length declares the largest count there is; one past it is no number.
    const int64_t pastEnd = declared < INT64_MAX ? declared + 1 : declared;
    for (int64_t frame : {declared / 2, declared, int64_t(0), pastEnd}) {
        if (decoder->seek(frame)) decoder->read(samples.data(), kStepFrames);
    }
}

void Query(ISound* sound) {
    const int32_t length = sound->getLength();
    sound->isSeekable();
    sound->setPosition(length / 2);
    sound->getPosition();
    sound->setRepeat(true);
    sound->setPosition(length);
    sound->getPosition();
    sound->setVolume(57);
    sound->getVolume();
    sound->reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 24)) return 0;
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(size));
    if (size) std::memcpy(blob->data(), data, size);
    Decode(blob.get());
    if (Ref<ISound> sound = LoadSound(blob.get(), false)) Query(sound.get());
    if (Ref<ISoundEffect> effect = LoadSoundEffect(blob.get())) {
        effect->setVolume(30);
        effect->getVolume();
    }
    return 0;
}
