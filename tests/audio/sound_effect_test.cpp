/*
 * Drives SoundEffect directly from C++, watching its voices through playingCount(). LoadEffect
 * encodes a tone in memory and loads it, and its length decides what a test can rely on: 30
 * seconds outlasts the test, a tenth of a second ends during it. Playback runs on the audio
 * device's own clock, so a test that needs an ending polls with WaitUntil. The device is opened by
 * a global environment registered during static initialisation, before any test runs.
 */
#include <gtest/gtest.h>
#include <climits>
#include <sndfile.h>
#include "audio/sound_effect.h"
#include "audio_environment.h"
#include "sound_files.h"

namespace {

const bool kAudioOpen = (UseNullAudioOutput(), true);
constexpr int32_t kRate = 48000;

Ref<SoundEffect> LoadEffect(int32_t frames) {
    const sound_files::Tone tone{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, frames};
    Ref<Blob> blob = sound_files::MakeBlob(sound_files::Encode(tone));
    // The cast to the concrete class gives the tests playingCount(), which they could not reach
    // through ISoundEffect. The temporary Ref lives until the end of the full expression, so the
    // effect is still alive when share() takes it.
    return Ref<SoundEffect>::share(static_cast<SoundEffect*>(LoadSoundEffect(blob.get()).get()));
}

TEST(SoundEffectTest, EachPlayStartsAnotherPlaybackAndStopEndsThemAll) {
    // Long enough that no playback ends by itself during the test.
    Ref<SoundEffect> effect = LoadEffect(kRate * 30);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->playingCount(), 0);
    for (int32_t i = 1; i <= 3; ++i) {
        effect->play();
        EXPECT_EQ(effect->playingCount(), i);
    }
    effect->stop();
    EXPECT_EQ(effect->playingCount(), 0);
    effect->play();
    EXPECT_EQ(effect->playingCount(), 1);
}

TEST(SoundEffectTest, PlaybacksBeyondTheVoiceLimitStartTheOldestOver) {
    Ref<SoundEffect> effect = LoadEffect(kRate * 30);
    ASSERT_TRUE(effect);
    const int32_t voices = static_cast<int32_t>(SoundEffect::kMaxVoices);
    for (int32_t i = 0; i < voices + 5; ++i) effect->play();
    EXPECT_EQ(effect->playingCount(), voices);
    effect->stop();
    EXPECT_EQ(effect->playingCount(), 0);
}

TEST(SoundEffectTest, PlaybacksEndByThemselves) {
    Ref<SoundEffect> effect = LoadEffect(kRate / 10);
    ASSERT_TRUE(effect);
    effect->play();
    effect->play();
    EXPECT_TRUE(WaitUntil([&] { return effect->playingCount() == 0; }));
    // An ended voice is used again rather than a new one taken.
    effect->play();
    EXPECT_EQ(effect->playingCount(), 1);
}

TEST(SoundEffectTest, VolumeReadsBackTruncatedFromItsGain) {
    Ref<SoundEffect> effect = LoadEffect(kRate);
    ASSERT_TRUE(effect);
    // Truncation goes toward zero: 57 reads as 56 and -1 as 0. Nothing is clamped, so -30 and 400
    // come back unchanged.
    const struct {
        int32_t set;
        int32_t expected;
    } cases[] = {{57, 56}, {50, 50}, {100, 100}, {0, 0}, {-1, 0}, {-30, -30}, {400, 400}};
    for (const auto& c : cases) {
        effect->setVolume(c.set);
        EXPECT_EQ(effect->getVolume(), c.expected) << c.set;
    }
    // Playbacks started before and after a change, and extreme values, all survive.
    effect->play();
    effect->setVolume(INT_MIN);
    effect->play();
    effect->setVolume(INT_MAX);
    effect->play();
    EXPECT_EQ(effect->playingCount(), 3);
}

TEST(SoundEffectTest, PitchAndPanAreKeptInsideTheirRangesForEveryVoice) {
    Ref<SoundEffect> effect = LoadEffect(kRate * 30);
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->getPitch(), 100);
    EXPECT_EQ(effect->getPan(), 0);
    // Each number is set as both pitch and pan. Here values are clamped, to 1..1000 and -100..100,
    // where the script classes raise an error: 2000 gives 1000 and 100, -150 gives 1 and -100.
    const struct {
        int32_t set, pitch, pan;
    } cases[] = {{0, 1, 0}, {1000, 1000, 100}, {2000, 1000, 100}, {-150, 1, -100}, {42, 42, 42}};
    for (const auto& c : cases) {
        effect->setPitch(c.set);
        effect->setPan(c.set);
        EXPECT_EQ(effect->getPitch(), c.pitch) << c.set;
        EXPECT_EQ(effect->getPan(), c.pan) << c.set;
        // Voices started before and after a change play on together.
        effect->play();
    }
    // One playback per row above, all still running since the tone lasts 30 seconds.
    EXPECT_EQ(effect->playingCount(), 5);
    effect->stop();
    EXPECT_EQ(effect->playingCount(), 0);
}

TEST(SoundEffectTest, ReleasingAPlayingEffectStopsEveryPlayback) {
    // Each round drops the only Ref while two playbacks run. After twenty rounds a new effect must
    // still be able to start one.
    for (int i = 0; i < 20; ++i) {
        Ref<SoundEffect> effect = LoadEffect(kRate);
        ASSERT_TRUE(effect);
        effect->play();
        effect->play();
    }
    Ref<SoundEffect> effect = LoadEffect(kRate);
    effect->play();
    EXPECT_EQ(effect->playingCount(), 1);
}

}  // namespace
