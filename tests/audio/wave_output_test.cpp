#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unistd.h>
#include <vector>
#include <sndfile.h>
#include "audio/audio.h"
#include "audio/sound.h"
#include "audio/sound_effect.h"
#include "audio_environment.h"
#include "core/log.h"
#include "sound_files.h"
#include "temp_dir.h"

// Plays through the mixer's file writer and listens to what it wrote: the tones must come
// out whole, at their pitch, volume and pan.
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

// The child process plays into the wave writer's file: its output goes there alone.
void UseWaveOutput(const TempDir& dir) {
    dir.writeFile("alsoft.conf", "[wave]\nfile = " + dir.at("out.wav") + "\n");
    setenv("ALSOFT_CONF", dir.at("alsoft.conf").c_str(), 1);
    setenv("ALSOFT_DRIVERS", "wave", 1);
}

void PlayInChild(const TempDir& dir) {
    UseWaveOutput(dir);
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
    // 960 frames at 48000 Hz. A sine also drops under the loudness threshold around its zero
    // crossings, but far too briefly to split a tone.
    const int64_t gap = info.samplerate / 50;
    int64_t start = -1, lastLoud = -1, crossings = 0;
    float peak = 0.0f, previous = 0.0f;
    // Measures up to the last loud frame, leaving out the silence that revealed the end. A sine
    // changes sign twice per period, so 264 crossings in 0.3 s give 264 / 2 / 0.3 = 440 Hz.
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
    // A tone that lasts until the end of the file has no gap after it and is closed here.
    if (start >= 0) close();
    return heard;
}

TEST(WaveOutputTest, TonesComeOutWholeAtTheirPitchAndVolume) {
    TempDir dir;
    EXPECT_EXIT(PlayInChild(dir), testing::ExitedWithCode(0), "");
    const std::vector<Heard> heard = Listen(dir.at("out.wav"));
    // Must stop the test on a mismatch, because heard[0] and kPlayed[i] below rely on equal,
    // non-zero sizes.
    ASSERT_EQ(heard.size(), std::size(kPlayed));
    const double fullPeak = heard[0].peak;
    EXPECT_GT(fullPeak, 0.1);
    for (size_t i = 0; i < heard.size(); ++i) {
        SCOPED_TRACE(i);
        const Played& played = kPlayed[i];
        EXPECT_NEAR(heard[i].seconds, played.seconds, 0.02 + played.seconds * 0.02);
        EXPECT_NEAR(heard[i].frequency, played.frequency, played.frequency * 0.03);
        // Dividing by the first peak, played at volume 100, cancels the mixer's overall gain:
        // volume 25 must give 0.25, within 0.05.
        EXPECT_NEAR(heard[i].peak / fullPeak, played.volume / 100.0, 0.05);
    }
}

// ---- pitch and pan ------------------------------------------------------------------------

enum class Kind { Whole, Streamed, Effect };

struct Shaped {
    const char* name;
    Kind kind;
    int32_t channels;
    double seconds;  // of the recorded tone
    int32_t pitch, pan;
    // Set once it plays (and stopped a while later) rather than before it starts. A
    // streamed sound has the same pitch and pan code; it is left out here because playing
    // on for a while would need its feeding thread to keep up.
    bool whilePlaying;
};

constexpr double kToneHz = 440.0;
const Shaped kShaped[] = {
    {"reference", Kind::Whole, 1, 0.4, 100, 0, false},
    {"whole, pitch 200", Kind::Whole, 1, 0.4, 200, 0, false},
    {"streamed, pitch 200", Kind::Streamed, 1, 0.9, 200, 0, false},  // all queued at loading
    {"effect, pitch 50", Kind::Effect, 1, 0.4, 50, 0, false},
    {"whole, pitch 1000", Kind::Whole, 1, 2.0, 1000, 0, false},
    {"whole, pan -100", Kind::Whole, 1, 0.3, 100, -100, false},
    {"streamed, pan 100", Kind::Streamed, 1, 0.3, 100, 100, false},
    {"effect, pan -100", Kind::Effect, 1, 0.3, 100, -100, false},
    {"stereo whole, pan 100", Kind::Whole, 2, 0.3, 100, 100, false},
    {"stereo streamed, pan -100", Kind::Streamed, 2, 0.3, 100, -100, false},
    {"stereo effect, pan 100", Kind::Effect, 2, 0.3, 100, 100, false},
    {"stereo whole, pan 0", Kind::Whole, 2, 0.3, 100, 0, false},
    {"whole, pan -50", Kind::Whole, 1, 0.3, 100, -50, false},
    {"stereo whole, pan 50", Kind::Whole, 2, 0.3, 100, 50, false},
    {"whole, changed while playing", Kind::Whole, 1, 30.0, 200, 100, true},
    {"stereo whole, changed while playing", Kind::Whole, 2, 30.0, 200, -100, true},
    {"effect of two voices, changed while playing", Kind::Effect, 1, 30.0, 200, -100, true},
};
// What is checked of a change while playing: the end of what was played after it.
constexpr double kAfterChangeSeconds = 0.25, kTailSeconds = 0.2;

Ref<Blob> ToneBlob(int32_t channels, double seconds, double amplitude = 0.5) {
    const sound_files::Tone tone{SF_FORMAT_WAV | SF_FORMAT_PCM_16, channels, kRate,
                                 static_cast<int32_t>(seconds * kRate), kToneHz, amplitude};
    return sound_files::MakeBlob(sound_files::Encode(tone));
}

// The frames the mixer has played since the clock started, counted by a silent sound that
// plays alongside: the mixer's own progress, however late the writer or this thread are.
class MixerClock {
public:
    MixerClock() : silence_(LoadSound(ToneBlob(1, 30.0, 0.0).get(), false)) {}
    bool ok() const { return static_cast<bool>(silence_); }
    void start() { silence_->play(); }
    bool waitFor(double seconds) {
        return WaitUntil([&] { return silence_->getPosition() >= seconds * kRate; });
    }

private:
    Ref<ISound> silence_;
};

void Shape(ISound* sound, const Shaped& c) {
    sound->setPitch(c.pitch);
    sound->setPan(c.pan);
}

void Shape(ISoundEffect* effect, const Shaped& c) {
    effect->setPitch(c.pitch);
    effect->setPan(c.pan);
}

// Plays one case; false when something fails on the way.
bool PlayShaped(const Shaped& c) {
    Ref<Blob> blob = ToneBlob(c.channels, c.seconds);
    MixerClock clock;
    if (!clock.ok()) return false;
    if (c.kind == Kind::Effect) {
        Ref<ISoundEffect> loaded = LoadSoundEffect(blob.get());
        auto* effect = static_cast<SoundEffect*>(loaded.get());
        if (!effect) return false;
        if (!c.whilePlaying) {
            Shape(effect, c);
            effect->play();
            return WaitUntil([&] { return effect->playingCount() == 0; });
        }
        effect->play();
        effect->play();
        Shape(effect, c);
        clock.start();
        if (!clock.waitFor(kAfterChangeSeconds)) return false;
        effect->stop();
        return true;
    }
    Ref<ISound> sound = LoadSound(blob.get(), c.kind == Kind::Streamed);
    if (!sound) return false;
    if (!c.whilePlaying) {
        Shape(sound.get(), c);
        sound->play();
        return WaitUntil([&] { return !sound->isPlaying(); });
    }
    sound->play();
    // Something has been played at the first settings before they change.
    if (!WaitUntil([&] { return sound->getPosition() > 0; })) return false;
    Shape(sound.get(), c);
    clock.start();
    if (!clock.waitFor(kAfterChangeSeconds)) return false;
    sound->stop();
    return true;
}

void PlayShapedInChild(const TempDir& dir) {
    UseWaveOutput(dir);
    Log log;
    if (!InitAudio(&log)) _exit(2);
    for (const Shaped& c : kShaped) {
        if (!PlayShaped(c)) _exit(3);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ShutdownAudio();
    _exit(0);
}

// What the writer wrote: interleaved frames.
struct Recording {
    int32_t rate = 0, channels = 0;
    std::vector<float> samples;

    int64_t frames() const { return channels ? static_cast<int64_t>(samples.size()) / channels : 0; }
    float at(int64_t frame, int32_t channel) const {
        return samples[static_cast<size_t>(frame * channels + channel)];
    }
    float peak(int64_t begin, int64_t end, int32_t channel) const {
        float peak = 0.0f;
        for (int64_t f = begin; f < end; ++f) peak = std::max(peak, std::fabs(at(f, channel)));
        return peak;
    }
    double frequency(int64_t begin, int64_t end, int32_t channel) const {
        int64_t crossings = 0;
        for (int64_t f = begin + 1; f < end; ++f)
            crossings += (at(f, channel) < 0.0f) != (at(f - 1, channel) < 0.0f);
        return crossings / 2.0 / (double(end - begin) / rate);
    }
};

Recording Read(const std::string& path) {
    Recording r;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << sf_strerror(nullptr);
    if (!file) return r;
    r.rate = info.samplerate;
    r.channels = info.channels;
    r.samples.resize(static_cast<size_t>(info.frames) * info.channels);
    sf_readf_float(file, r.samples.data(), info.frames);
    sf_close(file);
    return r;
}

// The stretches of sound in any channel, [begin, end) in frames, split by 20 ms of silence.
std::vector<std::pair<int64_t, int64_t>> Stretches(const Recording& r) {
    std::vector<std::pair<int64_t, int64_t>> found;
    const int64_t gap = r.rate / 50;
    int64_t start = -1, lastLoud = -1;
    for (int64_t f = 0; f < r.frames(); ++f) {
        bool loud = false;
        for (int32_t c = 0; c < r.channels; ++c) loud = loud || std::fabs(r.at(f, c)) > 1e-3f;
        if (start >= 0 && !loud && f - lastLoud > gap) {
            found.emplace_back(start, lastLoud + 1);
            start = -1;
        }
        if (loud) {
            if (start < 0) start = f;
            lastLoud = f;
        }
    }
    if (start >= 0) found.emplace_back(start, lastLoud + 1);
    return found;
}

// Where the sound must be: silent channels read nothing at all, loud ones at least this.
constexpr float kSilent = 1e-4f, kLoud = 0.05f;

TEST(WaveOutputTest, PitchAndPanComeOutAsSet) {
    TempDir dir;
    EXPECT_EXIT(PlayShapedInChild(dir), testing::ExitedWithCode(0), "");
    const Recording r = Read(dir.at("out.wav"));
    ASSERT_EQ(r.channels, 2) << "the tests expect the writer's stereo output";
    const auto stretches = Stretches(r);
    ASSERT_EQ(stretches.size(), std::size(kShaped));
    for (size_t i = 0; i < stretches.size(); ++i) {
        const Shaped& c = kShaped[i];
        SCOPED_TRACE(c.name);
        const auto [begin, end] = stretches[i];
        const double expectedHz = kToneHz * c.pitch / 100.0;
        // The channel the pan points to (the left one for the centre) and the other.
        const int32_t near = c.pan > 0 ? 1 : 0, far = 1 - near;
        if (c.whilePlaying) {
            if (c.kind != Kind::Effect) {
                // Begun at the first settings: in both channels, at the recorded pitch.
                const int64_t first = begin + r.rate / 200;
                EXPECT_GT(r.peak(begin, first, 0), kLoud);
                EXPECT_GT(r.peak(begin, first, 1), kLoud);
            }
            // Ended at the new ones.
            const int64_t tail = end - static_cast<int64_t>(kTailSeconds * r.rate);
            ASSERT_GT(tail, begin);
            EXPECT_LT(r.peak(tail, end, far), kSilent);
            EXPECT_GT(r.peak(tail, end, near), kLoud);
            EXPECT_NEAR(r.frequency(tail, end, near), expectedHz, expectedHz * 0.03);
            continue;
        }
        const double seconds = double(end - begin) / r.rate;
        const double expectedSeconds = c.seconds * 100.0 / c.pitch;
        EXPECT_NEAR(seconds, expectedSeconds, 0.02 + expectedSeconds * 0.02);
        EXPECT_NEAR(r.frequency(begin, end, near), expectedHz, expectedHz * 0.03);
        const float nearPeak = r.peak(begin, end, near), farPeak = r.peak(begin, end, far);
        EXPECT_GT(nearPeak, kLoud);
        if (c.pan == 0) {
            EXPECT_NEAR(farPeak / nearPeak, 1.0, 0.01);  // centred
        } else if (c.pan == -100 || c.pan == 100) {
            EXPECT_LT(farPeak, kSilent);  // one channel only
        } else {
            EXPECT_GT(farPeak, kLoud);  // both, the near one louder
            EXPECT_LT(farPeak, nearPeak * 0.9);
        }
    }
}

}  // namespace
