/*
 * Loads encoded tones as whole sounds, streamed sounds and sound effects, and checks what loads,
 * what is refused and how the loaded sounds play. The loading tests feed blobs and files to the
 * loaders directly; PlaybackTest runs the same playback checks once for whole and once for
 * streamed sounds, and the last group covers what only streaming does. Playback moves on while the
 * test thread runs, so a position read during play is compared with a range, and an exact value is
 * expected only of a sound that is stopped or has ended.
 */
#include <gtest/gtest.h>
#include <climits>
#include <random>
#include <sndfile.h>
#include "audio/sound.h"
#include "audio_environment.h"
#include "io/file.h"
#include "sound_files.h"
#include "temp_dir.h"

namespace {

// Initialising this constant runs the call before main starts the tests; the comma operator then
// makes its value true.
const bool kAudioOpen = (UseNullAudioOutput(), true);

using sound_files::Tone;
using SoundRef = Ref<ISound>;
constexpr int32_t kRate = 48000;

// Frequency and amplitude keep their defaults, so this is a mono 440 Hz tone at half of full
// scale.
Tone WavTone(int32_t frames) { return {SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, frames}; }

// The blob's local reference ends on return, so a streamed sound lives on from the reference it
// took itself.
SoundRef LoadFromBytes(const std::string& bytes, bool streaming) {
    Ref<Blob> blob = sound_files::MakeBlob(bytes);
    return LoadSound(blob.get(), streaming);
}

// ---- loading ----------------------------------------------------------------------------

struct Format {
    // Also the name of the file written to the temporary directory, so it has to be unique and
    // valid as a file name.
    const char* name;
    int32_t format;
    int32_t channels;
};

const Format kFormats[] = {
    {"wav-pcm16-mono", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1},
    {"wav-float-stereo", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 2},
    {"wav-pcm8-quad", SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 4},
    {"aiff-pcm24", SF_FORMAT_AIFF | SF_FORMAT_PCM_24, 2},
    {"flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2},
    {"ogg-vorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2},
    {"ogg-opus", SF_FORMAT_OGG | SF_FORMAT_OPUS, 1},
    {"mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2},
};

TEST(LoadSoundTest, DecodesEveryFormatFromABlobAndAFile) {
    testing_support::TempDir dir;
    for (const Format& format : kFormats) {
        // The length must come back as exactly 30000 frames (0.625 s) even from the lossy formats,
        // so any padding their encoders add may not be counted.
        const Tone tone{format.format, format.channels, kRate, 30000};
        const std::string bytes = sound_files::Encode(tone);
        ASSERT_FALSE(bytes.empty()) << format.name;
        dir.writeFile(format.name, bytes);
        for (bool streaming : {false, true}) {
            SCOPED_TRACE(std::string(format.name) + (streaming ? " streamed" : " whole"));
            Ref<File> file = Ref<File>::adopt(new File);
            ASSERT_TRUE(file->open(File::IN, dir.at(format.name)));
            Ref<Blob> blob = sound_files::MakeBlob(bytes);
            for (IStream* stream : {static_cast<IStream*>(file.get()), static_cast<IStream*>(blob.get())}) {
                SoundRef sound = LoadSound(stream, streaming);
                ASSERT_TRUE(sound);
                EXPECT_TRUE(sound->isSeekable());
                EXPECT_EQ(sound->getLength(), tone.frames);
                EXPECT_EQ(sound->getPosition(), 0);
                EXPECT_FALSE(sound->isPlaying());
                EXPECT_FALSE(sound->getRepeat());
                EXPECT_EQ(sound->getVolume(), 100);
            }
            // The blob is not rewound after the load above, so the effect has to find the start of
            // the data itself.
            Ref<ISoundEffect> effect = LoadSoundEffect(blob.get());
            EXPECT_TRUE(effect);
        }
    }
}

TEST(LoadSoundTest, ReadsTheWholeStreamWhereverItsPositionIs) {
    Ref<Blob> blob = sound_files::MakeBlob(sound_files::Encode(WavTone(1000)));
    ASSERT_TRUE(blob->seek(0, IStream::END));  // as after writing the bytes in
    // Only the first pass starts at the end set above; the second starts wherever the first load
    // left the blob.
    for (bool streaming : {false, true}) {
        SoundRef sound = LoadSound(blob.get(), streaming);
        ASSERT_TRUE(sound) << streaming;
        EXPECT_EQ(sound->getLength(), 1000);
    }
}

TEST(LoadSoundTest, OnlyAStreamedSoundKeepsItsStream) {
    Ref<Blob> blob = sound_files::MakeBlob(sound_files::Encode(WavTone(1000)));
    {
        SoundRef whole = LoadSound(blob.get(), false);
        ASSERT_TRUE(whole);
        // A whole sound, like the effect below, is finished with the stream once loading returns,
        // so only the test's own reference is left.
        EXPECT_EQ(blob->refCount(), 1);
        Ref<ISoundEffect> effect = LoadSoundEffect(blob.get());
        ASSERT_TRUE(effect);
        EXPECT_EQ(blob->refCount(), 1);
        SoundRef streamed = LoadSound(blob.get(), true);
        ASSERT_TRUE(streamed);
        // The test's reference and the streamed sound's; the second goes when the sound is
        // destroyed at the end of the block.
        EXPECT_EQ(blob->refCount(), 2);
    }
    EXPECT_EQ(blob->refCount(), 1);
}

TEST(LoadSoundTest, RefusesMissingAndUnreadableStreams) {
    EXPECT_EQ(LoadSound(nullptr, false), nullptr);
    EXPECT_EQ(LoadSound(nullptr, true), nullptr);
    EXPECT_EQ(LoadSoundEffect(nullptr), nullptr);

    testing_support::TempDir dir;
    dir.writeFile("tone.wav", sound_files::Encode(WavTone(1000)));
    Ref<File> file = Ref<File>::adopt(new File);
    // The file holds a valid tone but is open for writing, so the refusal comes from the stream
    // and not from its contents.
    ASSERT_TRUE(file->open(File::OUT, dir.at("tone.wav")));
    EXPECT_EQ(LoadSound(file.get(), false), nullptr);
    EXPECT_EQ(LoadSound(file.get(), true), nullptr);
    EXPECT_EQ(LoadSoundEffect(file.get()), nullptr);
    // A failed load may not keep a reference, not even the streamed one.
    EXPECT_EQ(file->refCount(), 1);
}

// The standard fixes the output of mt19937 for a given seed, so the same garbage comes back in
// each run and a failure can be repeated.
std::string RandomBytes(size_t size, uint32_t seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// A valid header followed by garbage where the data should be.
std::string WithGarbageAfter(const std::string& bytes, size_t keep, uint32_t seed) {
    // The total size stays that of the input. keep may not exceed it, or the unsigned subtraction
    // would wrap round to a huge size.
    return bytes.substr(0, keep) + RandomBytes(bytes.size() - keep, seed);
}

TEST(LoadSoundTest, RefusesDataThatIsNoSoundOrIsDamaged) {
    const std::string wav = sound_files::Encode(WavTone(20000));
    const std::string flac = sound_files::Encode({SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 2, kRate, 20000});
    const std::string vorbis = sound_files::Encode({SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kRate, 20000});
    const std::string mp3 = sound_files::Encode({SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, 2, kRate, 20000});
    std::string wavNoChannels = wav;
    // The count is a 16-bit little-endian field; for a mono file its high byte is already 0, so
    // clearing the low one makes it 0 channels.
    wavNoChannels[22] = 0;  // the channel count of the format chunk
    std::string wavNoRate = wav;
    // The four bytes from offset 24 are the sample rate.
    wavNoRate.replace(24, 4, std::string(4, '\0'));
    std::string wav1000Channels = wav;
    // 1000 is 3 * 256 + 232, so the low byte becomes 232 and the high byte 3.
    wav1000Channels[22] = static_cast<char>(1000 & 0xff);
    wav1000Channels[23] = static_cast<char>(1000 >> 8);

    struct Case {
        const char* name;
        std::string bytes;
        bool streamedLoads;  // cut inside compressed data: only playing it can tell
    };
    const Case cases[] = {
        {"empty", "", false},
        {"text", "This is not a sound file, only a line of text.\n", false},
        {"random", RandomBytes(4096, 1), false},
        {"wav header cut at 4", wav.substr(0, 4), false},
        {"wav header cut at 20", wav.substr(0, 20), false},
        {"wav header cut at 40", wav.substr(0, 40), false},
        {"wav without channels", wavNoChannels, false},
        {"wav without rate", wavNoRate, false},
        {"wav with 1000 channels", wav1000Channels, false},
        {"flac cut at 30 bytes", flac.substr(0, 30), false},
        {"flac cut in half", flac.substr(0, flac.size() / 2), true},
        {"flac with garbage frames", WithGarbageAfter(flac, 200, 2), false},
        {"vorbis cut in half", vorbis.substr(0, vorbis.size() / 2), false},
        {"vorbis with garbage pages", WithGarbageAfter(vorbis, 100, 3), false},
        {"mp3 cut in half", mp3.substr(0, mp3.size() / 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // None of the cases loads whole, not even the two that do load streamed, because a whole
        // load has to decode all the data first.
        EXPECT_FALSE(LoadFromBytes(c.bytes, false));
        Ref<Blob> blob = sound_files::MakeBlob(c.bytes);
        EXPECT_EQ(LoadSoundEffect(blob.get()), nullptr);
        SoundRef streamed = LoadFromBytes(c.bytes, true);
        EXPECT_EQ(static_cast<bool>(streamed), c.streamedLoads);
        if (streamed) {
            // What it holds plays until the data gives out, then the sound stops.
            streamed->play();
            EXPECT_TRUE(WaitUntil([&] { return !streamed->isPlaying(); }));
        }
    }
}

TEST(LoadSoundTest, AnEmptySoundLoadsAndEndsAtOnce) {
    for (bool streaming : {false, true}) {
        // Zero frames written equals zero frames asked for, so Encode returns a valid file with a
        // header and no samples, not the empty string of a failure.
        SoundRef sound = LoadFromBytes(sound_files::Encode(WavTone(0)), streaming);
        ASSERT_TRUE(sound) << streaming;
        EXPECT_EQ(sound->getLength(), 0);
        // With nothing to play, repeating would start over for ever; the sound has to end in spite
        // of it.
        sound->setRepeat(true);
        sound->play();
        EXPECT_TRUE(WaitUntil([&] { return !sound->isPlaying(); }));
        EXPECT_EQ(sound->getPosition(), 0);
    }
}

// ---- playback, for both kinds -------------------------------------------------------------

class PlaybackTest : public testing::TestWithParam<bool> {
protected:
    // ASSERT_TRUE needs a function returning void, so a failed load is only recorded here and the
    // caller still gets the empty reference.
    SoundRef load(int32_t frames) {
        SoundRef sound = LoadFromBytes(sound_files::Encode(WavTone(frames)), GetParam());
        EXPECT_TRUE(sound);
        return sound;
    }
};

TEST_P(PlaybackTest, PlaysToTheEndAndIsThenBackAtTheStart) {
    SoundRef sound = load(kRate / 5);
    sound->play();
    EXPECT_TRUE(sound->isPlaying());
    ASSERT_TRUE(WaitUntil([&] { return !sound->isPlaying(); }));
    // The return to 0 has to be visible as soon as isPlaying() turns false, not some time later.
    EXPECT_EQ(sound->getPosition(), 0);
    // And it plays again from there.
    sound->play();
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_TRUE(WaitUntil([&] { return sound->getPosition() > 0; }));
}

TEST_P(PlaybackTest, StopKeepsThePositionAndPlayGoesOnFromIt) {
    // Ten seconds leave the sound far from its end during all the steps below.
    SoundRef sound = load(kRate * 10);
    sound->play();
    ASSERT_TRUE(WaitUntil([&] { return sound->getPosition() > kRate / 10; }));
    sound->stop();
    EXPECT_FALSE(sound->isPlaying());
    const int32_t stoppedAt = sound->getPosition();
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, sound->getLength());
    // A sound still running would move on by about 4800 frames in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(sound->getPosition(), stoppedAt);
    sound->stop();  // stopping twice changes nothing
    EXPECT_EQ(sound->getPosition(), stoppedAt);

    sound->play();
    EXPECT_GE(sound->getPosition(), stoppedAt);
    EXPECT_TRUE(WaitUntil([&] { return sound->getPosition() > stoppedAt; }));
    sound->reset();
    // Still playing, it may already have left 0 again, so the check is only that it went back;
    // once stopped, below, reset must read exactly 0.
    EXPECT_LT(sound->getPosition(), stoppedAt);
    EXPECT_TRUE(sound->isPlaying());
    sound->stop();
    sound->reset();
    EXPECT_EQ(sound->getPosition(), 0);
}

TEST_P(PlaybackTest, SetPositionIsKeptInsideTheSound) {
    SoundRef sound = load(kRate * 10);
    const int32_t length = sound->getLength();
    struct Case {
        int32_t set;
        int32_t expected;
    };
    // Positions are limited to 0 through length, both included: of 480000 frames, 481000 becomes
    // 480000 and -5 becomes 0.
    const Case cases[] = {{length / 2, length / 2}, {0, 0}, {-5, 0}, {INT_MIN, 0},
                          {length, length},         {length + 1000, length}, {INT_MAX, length}};
    for (const Case& c : cases) {
        sound->setPosition(c.set);
        EXPECT_EQ(sound->getPosition(), c.expected) << c.set;
    }
    sound->setPosition(length / 2);
    sound->play();
    EXPECT_GE(sound->getPosition(), length / 2);
    EXPECT_TRUE(WaitUntil([&] { return sound->getPosition() > length / 2; }));
    // Seeking while playing goes on playing from the new place.
    sound->setPosition(length / 4);
    EXPECT_TRUE(sound->isPlaying());
    const int32_t after = sound->getPosition();
    EXPECT_GE(after, length / 4);
    // From a quarter to half is 120000 frames, or 2.5 seconds, which leaves room for a slow test
    // thread before playback could pass the limit.
    EXPECT_LT(after, length / 2);
    EXPECT_TRUE(WaitUntil([&] { return sound->getPosition() > length / 4; }));
    // Moving to the very end finishes it.
    sound->setPosition(length);
    EXPECT_TRUE(WaitUntil([&] { return !sound->isPlaying(); }));
    // A stopped sound may rest at its length, as in the cases above, but one that reaches it while
    // playing ends and returns to 0.
    EXPECT_EQ(sound->getPosition(), 0);
}

TEST_P(PlaybackTest, ARepeatingSoundStartsOverUntilRepeatIsTurnedOff) {
    SoundRef sound = load(kRate / 10);
    sound->setRepeat(true);
    EXPECT_TRUE(sound->getRepeat());
    sound->play();
    // The position runs up and wraps back to the start, more than once.
    int32_t wraps = 0;
    int32_t last = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const int32_t now = sound->getPosition();
        EXPECT_LE(now, sound->getLength());
        // The sound lasts only 0.1 s, and a reading lower than the one before, say 200 after 4700,
        // can only mean it started over.
        if (now < last) ++wraps;
        last = now;
        return wraps >= 2;
    }));
    EXPECT_TRUE(sound->isPlaying());
    // Turning repeat off does not stop the sound; it plays its current round to the end first.
    sound->setRepeat(false);
    EXPECT_FALSE(sound->getRepeat());
    EXPECT_TRUE(WaitUntil([&] { return !sound->isPlaying(); }));
}

TEST_P(PlaybackTest, VolumeReadsBackTruncatedFromItsGain) {
    SoundRef sound = load(1000);
    // The float nearest to 0.57 lies just below it, so a hundred times the gain truncates to 56;
    // 0.5 is exact, and the float for 0.99 lies just above, so 50 and 99 survive. Values such as
    // 250 and -20 are not limited.
    const struct {
        int32_t set;
        int32_t expected;
    } cases[] = {{57, 56}, {50, 50}, {100, 100}, {0, 0}, {1, 0}, {29, 28}, {99, 99}, {250, 250}, {-20, -20}};
    for (const auto& c : cases) {
        sound->setVolume(c.set);
        EXPECT_EQ(sound->getVolume(), c.expected) << c.set;
    }
    // Far outside the mixer's range: kept as well as a float can, and playing survives it.
    for (int32_t extreme : {INT_MAX, INT_MIN}) {
        sound->setVolume(extreme);
        // Near 21474836, the gain for INT_MAX, neighbouring floats are 2 apart, which is 200 in
        // volume.
        EXPECT_NEAR(static_cast<double>(sound->getVolume()), static_cast<double>(extreme), 200.0);
        sound->play();
        sound->stop();
    }
}

TEST_P(PlaybackTest, PitchAndPanAreKeptInsideTheirRanges) {
    SoundRef sound = load(kRate);
    EXPECT_EQ(sound->getPitch(), 100);
    EXPECT_EQ(sound->getPan(), 0);
    const struct {
        int32_t set, pitch, pan;  // what is set, and what pitch and pan then read
    } cases[] = {{100, 100, 100},    {1, 1, 1},          {1000, 1000, 100},        {0, 1, 0},
                 {-5, 1, -5},        {-101, 1, -100},    {1001, 1000, 100},        {INT_MIN, 1, -100},
                 {INT_MAX, 1000, 100}, {250, 250, 100},  {-37, 1, -37}};
    // Each value goes to both setters: pitch is limited to 1 through 1000 and pan to -100 through
    // 100, so -101 reads back as 1 and -100.
    for (const auto& c : cases) {
        sound->setPitch(c.set);
        EXPECT_EQ(sound->getPitch(), c.pitch) << c.set;
        sound->setPan(c.set);
        EXPECT_EQ(sound->getPan(), c.pan) << c.set;
    }
    // Set while playing, the sound plays on to its end, faster at a higher pitch.
    sound->setPitch(100);
    sound->play();
    // Ten times the speed, so the one-second tone needs only about a tenth of a second more.
    sound->setPitch(1000);
    sound->setPan(-100);
    EXPECT_TRUE(sound->isPlaying());
    EXPECT_TRUE(WaitUntil([&] { return !sound->isPlaying(); }));
    EXPECT_EQ(sound->getPitch(), 1000);
    EXPECT_EQ(sound->getPan(), -100);
}

TEST_P(PlaybackTest, ReleasingAPlayingSoundStopsIt) {
    for (bool repeat : {false, true}) {
        SoundRef sound = load(kRate * 5);
        sound->setRepeat(repeat);
        sound->play();
        ASSERT_TRUE(WaitUntil([&] { return sound->getPosition() > 0; }));
        // With repeat on, the sound would not end by itself, so releasing it has to stop it.
        sound = SoundRef();  // the last reference
    }
    // Many sounds coming and going while others play.
    SoundRef keep = load(kRate);
    // Repeating keeps this one playing however long the loop below takes.
    keep->setRepeat(true);
    keep->play();
    for (int i = 0; i < 50; ++i) {
        // Released at the end of each round, right after play() and long before its half second is
        // over.
        SoundRef sound = load(kRate / 2);
        sound->play();
    }
    EXPECT_TRUE(keep->isPlaying());
}

INSTANTIATE_TEST_SUITE_P(WholeAndStreamed, PlaybackTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // These become part of the test names, so they must be unique and use
                             // only letters, digits and underscores.
                             return info.param ? "Streamed" : "Whole";
                         });

// ---- streamed sounds only ---------------------------------------------------------------

TEST(StreamedSoundTest, PlaysLongerThanItsBuffersWithoutStopping) {
    // Several seconds: many times what the queue holds, so the thread must refill it.
    const int32_t frames = kRate * 3;
    SoundRef sound = LoadFromBytes(sound_files::Encode(WavTone(frames)), true);
    ASSERT_TRUE(sound);
    sound->play();
    int32_t last = 0;
    ASSERT_TRUE(WaitUntil([&] {
        const int32_t now = sound->getPosition();
        // The position is read before this check on purpose: if the sound still plays now, the
        // reading was not the 0 it returns to at its end.
        if (sound->isPlaying()) {
            EXPECT_GE(now, last);
            last = now;
        }
        return !sound->isPlaying();
    }));
    // The last reading may miss the end by one polling interval, so passing half of the 144000
    // frames is enough.
    EXPECT_GT(last, frames / 2);
}

TEST(StreamedSoundTest, WithoutAKnownLengthItCannotSeek) {
    // Cut short, this Ogg Opus stream no longer tells its length: decoded whole it is as
    // long as what decodes, streamed it has no length and no positions to set.
    const std::string opus = sound_files::Encode({SF_FORMAT_OGG | SF_FORMAT_OPUS, 1, kRate, kRate});
    const std::string cut = opus.substr(0, opus.size() * 3 / 4);
    SoundRef whole = LoadFromBytes(cut, false);
    ASSERT_TRUE(whole);
    EXPECT_TRUE(whole->isSeekable());
    EXPECT_GT(whole->getLength(), 0);
    // The lost quarter of the bytes must show as a length below the full second.
    EXPECT_LT(whole->getLength(), kRate);

    SoundRef streamed = LoadFromBytes(cut, true);
    ASSERT_TRUE(streamed);
    EXPECT_FALSE(streamed->isSeekable());
    EXPECT_EQ(streamed->getLength(), 0);
    streamed->setPosition(1000);
    EXPECT_EQ(streamed->getPosition(), 0);
    streamed->play();
    EXPECT_TRUE(WaitUntil([&] { return !streamed->isPlaying(); }));
    // Unlike a seekable sound, which is back at 0 after its end, this one cannot return and stays
    // where it ran out.
    EXPECT_GT(streamed->getPosition(), 0);
}

TEST(StreamedSoundTest, SurvivesItsStreamBeingClosed) {
    testing_support::TempDir dir;
    // Twenty seconds, so that most of the tone is still undecoded when the file is closed.
    dir.writeFile("long.wav", sound_files::Encode(WavTone(kRate * 20)));
    Ref<File> file = Ref<File>::adopt(new File);
    ASSERT_TRUE(file->open(File::IN, dir.at("long.wav")));
    SoundRef sound = LoadSound(file.get(), true);
    ASSERT_TRUE(sound);
    EXPECT_TRUE(file->close());
    // What was decoded before the close plays; then the data gives out and it stops.
    sound->play();
    EXPECT_TRUE(WaitUntil([&] { return !sound->isPlaying(); }));
    EXPECT_LT(sound->getPosition(), kRate * 20);
    sound->setPosition(kRate);
    // Repeating over a stream that gives no more data must end as well, not retry for ever.
    sound->setRepeat(true);
    sound->play();
    EXPECT_TRUE(WaitUntil([&] { return !sound->isPlaying(); }));
}

}  // namespace
