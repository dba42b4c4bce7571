#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include <sndfile.h>
#include "audio/audio.h"
#include "audio/sound.h"
#include "audio_environment.h"
#include "core/log.h"
#include "sound_files.h"
#include "temp_dir.h"

// Plays through the mixer's file writer and listens to what it wrote: the tones must come
// out whole, at their pitch and at their volume.
namespace {

using testing_support::TempDir;
constexpr int32_t kRate = 48000;

struct Played {
    double frequency;
    double seconds;
    bool streaming;
    int32_t volume;
};

// In order, each after the one before has finished, with silence between them.
const Played kPlayed[] = {
    {440.0, 0.3, false, 100},
    {660.0, 1.5, true, 100},  // several times what a streamed sound queues at once
    {440.0, 0.3, false, 50},
    {550.0, 0.3, true, 25},
};

void PlayInChild(const TempDir& dir) {
    dir.writeFile("alsoft.conf", "[wave]\nfile = " + dir.at("out.wav") + "\n");
    setenv("ALSOFT_CONF", dir.at("alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
    Log log;
    if (!InitAudio(&log)) _exit(2);
    for (const Played& played : kPlayed) {
        const sound_files::Tone tone{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate,
                                     static_cast<int32_t>(played.seconds * kRate), played.frequency};
        Ref<Blob> blob = sound_files::MakeBlob(sound_files::Encode(tone));
        Ref<ISound> sound = LoadSound(blob.get(), played.streaming);
        blob.reset();
        if (!sound) _exit(3);
        sound->setVolume(played.volume);
        sound->play();
        if (!WaitUntil([&] { return !sound->isPlaying(); })) _exit(4);
        sound.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ShutdownAudio();  // closing the device completes the file
    _exit(0);
}

struct Heard {
    double seconds;
    double frequency;
    double peak;
};

// The stretches of sound in the first channel, split by silences of 20 ms or more.
std::vector<Heard> Listen(const std::string& path) {
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return {};
    std::vector<float> samples(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);

    std::vector<Heard> heard;
    const int64_t gap = info.samplerate / 50;
    int64_t start = -1, lastLoud = -1, crossings = 0;
    float peak = 0.0f, previous = 0.0f;
    auto close = [&] {
        const double seconds = double(lastLoud - start + 1) / info.samplerate;
        heard.push_back({seconds, crossings / 2.0 / seconds, peak});
        start = -1;
    };
    for (int64_t frame = 0; frame < info.frames; ++frame) {
        const float value = samples[static_cast<size_t>(frame) * info.channels];
        const bool loud = std::fabs(value) > 1e-3f;
        if (start >= 0 && !loud && frame - lastLoud > gap) close();
        if (loud) {
            if (start < 0) {
                start = frame;
                crossings = 0;
                peak = 0.0f;
            }
            lastLoud = frame;
            peak = std::max(peak, std::fabs(value));
        }
        if (start >= 0 && (value < 0.0f) != (previous < 0.0f)) ++crossings;
        previous = value;
    }
    if (start >= 0) close();
    return heard;
}

TEST(WaveOutputTest, TonesComeOutWholeAtTheirPitchAndVolume) {
    TempDir dir;
    EXPECT_EXIT(PlayInChild(dir), testing::ExitedWithCode(0), "");
    const std::vector<Heard> heard = Listen(dir.at("out.wav"));
    ASSERT_EQ(heard.size(), std::size(kPlayed));
    const double fullPeak = heard[0].peak;
    EXPECT_GT(fullPeak, 0.1);
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        const Played& played = kPlayed[i];
        EXPECT_NEAR(heard[i].seconds, played.seconds, 0.02 + played.seconds * 0.02);
        EXPECT_NEAR(heard[i].frequency, played.frequency, played.frequency * 0.03);
        EXPECT_NEAR(heard[i].peak / fullPeak, played.volume / 100.0, 0.05);
    }
}

}  // namespace
