#include "audio_environment.h"
#include <cstdlib>
#include <gtest/gtest.h>
#include "audio/audio.h"
#include "core/log.h"

namespace {

class AudioEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // An output chosen from outside (the "wave" writer, say) is kept.
        setenv("ALSOFT_DRIVERS", "null", 0);
        ASSERT_TRUE(InitAudio(&log_));
    }
    void TearDown() override { ShutdownAudio(); }

private:
    Log log_;
};

}  // namespace

void UseNullAudioOutput() { testing::AddGlobalTestEnvironment(new AudioEnvironment); }

bool WaitUntil(const std::function<bool()>& pred, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Read by the leak checker of sanitizer builds. The Vorbis decoder leaks its header state
// when it refuses a damaged Ogg Vorbis stream (a few kilobytes per refused load, inside the
// system library, out of the engine's reach).
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libvorbis.so\n";
}
