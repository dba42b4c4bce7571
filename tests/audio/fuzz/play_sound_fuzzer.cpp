// Feeds arbitrary bytes to the sound loaders through a Blob and plays what loads: streamed
// sounds fed by the audio thread, whole ones and effects mixed by OpenAL. What the thread
// and the mixer have done by each call depends on the clock, so a run's coverage does too:
// CI runs only the seeds of this target (load_sound_fuzzer repeats exactly); a timed
// campaign fuzzes it.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "audio/audio.h"
#include "audio/sound.h"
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

void Drive(Ref<ISound> sound) {
    const int32_t length = sound->getLength();
    sound->setPosition(length / 2);
    sound->setPitch(1000);  // the fastest the feeding thread must keep up with
    sound->setPan(-100);
    sound->play();
    sound->getPosition();
    sound->setPan(100);  // moved while playing, whatever the channel layout
    sound->setPitch(1);
    sound->setRepeat(true);
    sound->setPosition(length);
    sound->getPosition();
    sound->stop();
    sound->reset();
    sound->play();
    sound.reset();  // released while playing
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 24)) return 0;
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(size));
    if (size) std::memcpy(blob->data(), data, size);
    for (bool streaming : {false, true}) {
        if (Ref<ISound> sound = LoadSound(blob.get(), streaming)) Drive(std::move(sound));
    }
    if (Ref<ISoundEffect> effect = LoadSoundEffect(blob.get())) {
        effect->setPan(-100);
        effect->play();
        effect->setPitch(1000);
        effect->setPan(100);
        effect->play();
    }
    return 0;
}
