#include <gtest/gtest.h>
#include <cstdlib>
#include <unistd.h>
#include <sndfile.h>
#include "audio/audio.h"
#include "audio/sound.h"
#include "core/log.h"
#include "sound_files.h"
#include "temp_dir.h"

// Each case runs in a child process of its own: the mixer reads its output settings once,
// when it is first used.
namespace {

using testing_support::TempDir;

// Opens the audio module in a child with the given output settings, writing engine.log
// in dir; the child's exit code says whether InitAudio succeeded and a sound then loaded.
void InitInChild(const TempDir& dir, const char* drivers, const std::string& config) {
    setenv("ALSOFT_DRIVERS", drivers, 1);
    if (!config.empty()) {
        dir.writeFile("alsoft.conf", config);
        setenv("ALSOFT_CONF", dir.at("alsoft.conf").c_str(), 1);
    }
    Log log;
    log.open(dir.at("engine.log"));
    const bool opened = InitAudio(&log);
    const sound_files::Tone tone{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, 100};
    Ref<Blob> blob = sound_files::MakeBlob(sound_files::Encode(tone));
    Ref<ISound> sound = LoadSound(blob.get(), false);
    const bool loaded = sound != nullptr;
    sound.reset();
    blob.reset();
    ShutdownAudio();
    // After shut-down no device is left to load onto.
    blob = sound_files::MakeBlob(sound_files::Encode(tone));
    const bool loadedAfter = LoadSound(blob.get(), false) != nullptr;
    blob.reset();
    _exit((opened ? 1 : 0) | (loaded ? 2 : 0) | (loadedAfter ? 4 : 0));
}

TEST(InitAudioTest, OpensTheDefaultDevice) {
    TempDir dir;
    EXPECT_EXIT(InitInChild(dir, "null", ""), testing::ExitedWithCode(1 | 2), "");
    EXPECT_EQ(testing_support::ReadFile(dir.at("engine.log")), "");
}

TEST(InitAudioTest, FailsWithoutAnyDevice) {
    TempDir dir;
    EXPECT_EXIT(InitInChild(dir, "no-such-output", ""), testing::ExitedWithCode(0), "");
    EXPECT_EQ(testing_support::ReadFile(dir.at("engine.log")),
              "Error  : No available audio devices\n");
}

TEST(InitAudioTest, FailsWhenTheDefaultDeviceCannotOpen) {
    TempDir dir;
    // The file writer lists its device but cannot open it on a file it cannot create.
    EXPECT_EXIT(InitInChild(dir, "wave", "[wave]\nfile = " + dir.at("missing/dir/out.wav") + "\n"),
                testing::ExitedWithCode(0), "");
    EXPECT_EQ(testing_support::ReadFile(dir.at("engine.log")),
              "Error  : Could not open default audio device\n");
}

}  // namespace
