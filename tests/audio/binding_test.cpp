// The script classes Sound and SoundEffect as scripts see them: a virtual machine with the
// stream and audio modules registered, a data directory holding real sound files.
#include <gtest/gtest.h>
#include <unistd.h>
#include <sndfile.h>
#include <memory>
#include <string>
#include <vector>
#include "audio/audio_binding.h"
#include "audio_environment.h"
#include "io/paths.h"
#include "io/stream_binding.h"
#include "script/context.h"
#include "script/register.h"
#include "script_eval.h"
#include "sound_files.h"
#include "temp_dir.h"

namespace {

// The comma operator makes static initialisation call UseNullAudioOutput() and then store true, so
// the environment is registered before gtest starts. Global environments are set up before
// SetUpTestSuite and torn down after TearDownTestSuite, so the device is open for as long as vm_
// exists.
const bool kAudioOpen = (UseNullAudioOutput(), true);
// Passed both to the scripts Eval runs and to the error texts ErrorText builds; the two must name
// the same source or the comparisons fail.
constexpr const char* kSource = "/data/game.nut";
// Five seconds at 48 kHz, 240000 frames. The streaming test starts at frame 200000 and waits for
// 210000, so a shorter tone would break it.
constexpr int32_t kFrames = 48000 * 5;

std::string ErrorText(const char* function, const std::string& message) {
    return testing_support::EngineErrorText(kSource, function, message);
}

// All tests share one virtual machine and one directory. A "local" ends with the Eval that
// declared it, but a root slot such as "kept" or "source" lasts into later Evals and tests until
// it is replaced or cleared.
class AudioBinding : public testing::Test {
protected:
    static void SetUpTestSuite() {
        dir_ = new testing_support::TempDir;
        const sound_files::Tone tone{SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 48000, kFrames};
        wav_ = sound_files::Encode(tone);
        dir_->writeFile("data/tone.wav", wav_);
        // A copy of its own for the test that opens it with File.OUT, so that tone.wav, which
        // nearly all the tests load, is never opened for writing.
        dir_->writeFile("data/out.wav", wav_);
        dir_->writeFile("data/text.txt", "no sound in here\n");
        // Lies beside the data directory, not in it. "../secret.wav" thus names a real sound, and
        // failing to open it shows that the path was refused, not that the file was missing.
        dir_->writeFile("secret.wav", wav_);
        SetDataDir(dir_->at("data"));
        vm_ = OpenScriptVM(1024);
        // The root table stays on the stack while both modules register, and is popped afterwards
        // to leave the stack balanced.
        sq_pushroottable(vm_);
        RegisterStreams(vm_);
        RegisterAudio(vm_);
        sq_pop(vm_, 1);
    }
    static void TearDownTestSuite() {
        CloseScriptVM(vm_);  // frees every instance, and so every sound, before the device goes
        delete dir_;
    }

    // Runs the statements, then "return (expression);", and describes the result or the
    // error raised.
    static std::string Eval(const std::string& expression, const std::string& before = "") {
        // Eval("s.volume", "local s = ...;") runs "local s = ...; return (s.volume);" as one
        // chunk, so the expression sees the locals. The parentheses also let an assignment such as
        // "s.repeat = 1" stand as the returned expression.
        return testing_support::EvalDescribed(vm_, before + " return (" + expression + ");", kSource);
    }

    // Sets a root slot to a new Blob instance holding the bytes.
    static void SetBlob(const char* name, const std::string& bytes) {
        sq_pushroottable(vm_);
        sq_pushstring(vm_, name, -1);
        Ref<Blob> blob = sound_files::MakeBlob(bytes);
        PushBlob(vm_, blob.get());
        // With the table, key and value pushed, the table is at -3. The call pops the key and
        // value and replaces a slot of the same name, so the streaming test can set "source"
        // afresh in each round; the pop below removes the table.
        sq_newslot(vm_, -3, SQFalse);
        sq_pop(vm_, 1);
    }

    struct Case {
        std::string expression, expected;
    };
    static void ExpectAll(const std::vector<Case>& cases) {
        // EXPECT rather than ASSERT, so one failing case does not hide those after it; the
        // expression is printed to tell which one failed.
        for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }

    static inline testing_support::TempDir* dir_ = nullptr;
    static inline std::string wav_;
    static inline HSQUIRRELVM vm_ = nullptr;
};

// Counts and positions in the messages are those the script writes, without the hidden environment
// object: "Sound.Load()" reports 0 arguments. The integer 1 is refused for 'streaming', so numbers
// are not converted to bool here.
TEST_F(AudioBinding, LoadersCheckTheirArguments) {
    ExpectAll({
        {"Sound.Load()", ErrorText("Sound.Load", "Invalid number of arguments (0), expected at least 1")},
        {"Sound.Load(1)", ErrorText("Sound.Load", "Invalid argument 1 'filename', expected a string")},
        {"Sound.Load(\"tone.wav\", 1)", ErrorText("Sound.Load", "Invalid argument 2 'streaming', expected a bool")},
        {"Sound.LoadFromStream()", ErrorText("Sound.LoadFromStream", "Invalid number of arguments (0), expected at least 1")},
        {"Sound.LoadFromStream(\"tone.wav\")", ErrorText("Sound.LoadFromStream", "Invalid argument 1 'stream', expected a Stream instance")},
        {"SoundEffect.Load()", ErrorText("SoundEffect.Load", "Invalid number of arguments (0), expected at least 1")},
        {"SoundEffect.Load(null)", ErrorText("SoundEffect.Load", "Invalid argument 1 'filename', expected a string")},
        {"SoundEffect.LoadFromStream(3)", ErrorText("SoundEffect.LoadFromStream", "Invalid argument 1 'stream', expected a Stream instance")},
    });
}

// The message tells which stage failed. A missing or refused name gives "Could not open file",
// while text.txt opens and fails only when decoded. A File opened with File.OUT passes the
// argument check as a Stream instance, so its failure too comes from loading.
TEST_F(AudioBinding, LoadersFailOnMissingFilesAndOnDataThatIsNoSound) {
    ExpectAll({
        {"Sound.Load(\"missing.wav\")", ErrorText("Sound.Load", "Could not open file")},
        {"Sound.Load(\"../secret.wav\")", ErrorText("Sound.Load", "Could not open file")},
        {"Sound.Load(\"text.txt\")", ErrorText("Sound.Load", "Could not load sound")},
        {"Sound.Load(\"text.txt\", true)", ErrorText("Sound.Load", "Could not load sound")},
        {"SoundEffect.Load(\"missing.wav\")", ErrorText("SoundEffect.Load", "Could not open file")},
        // A name is never cut at a zero byte: tone.wav exists, the whole name does not.
        {"Sound.Load(\"tone.wav\\x00.txt\")", ErrorText("Sound.Load", "Could not open file")},
        {"SoundEffect.Load(\"tone.wav\\x00\")", ErrorText("SoundEffect.Load", "Could not open file")},
        {"SoundEffect.Load(\"text.txt\")", ErrorText("SoundEffect.Load", "Could not load sound")},
        {"Sound.LoadFromStream(File.Open(\"out.wav\", File.OUT))", ErrorText("Sound.LoadFromStream", "Could not load sound")},
        {"SoundEffect.LoadFromStream(File.Open(\"out.wav\", File.OUT))", ErrorText("SoundEffect.LoadFromStream", "Could not load sound")},
    });
}

TEST_F(AudioBinding, ASoundShowsItsMembers) {
    const std::string load = "local s = Sound.Load(\"tone.wav\", true);";
    EXPECT_EQ(Eval("typeof s", load), "\"Sound\"");
    EXPECT_EQ(Eval("s.length", load), std::to_string(kFrames));
    EXPECT_EQ(Eval("s.repeat", load), "false");
    EXPECT_EQ(Eval("s.volume", load), "100");
    EXPECT_EQ(Eval("s.position", load), "0");
    EXPECT_EQ(Eval("s.isSeekable()", load), "true");
    // The volume is kept as a gain and cut to an integer when read: 57 becomes a gain just short
    // of 0.57 and reads back as 56, while 50 is exactly 0.5 and survives.
    EXPECT_EQ(Eval("s.volume", load + " s.volume = 57;"), "56");
    EXPECT_EQ(Eval("s.volume", load + " s.volume = 50;"), "50");
    EXPECT_EQ(Eval("s.repeat", load + " s.repeat = true;"), "true");
    EXPECT_EQ(Eval("s.position", load + " s.position = 1000;"), "1000");
    EXPECT_EQ(Eval("s.isPlaying()", load + " s.play();"), "true");
    EXPECT_EQ(Eval("s.isPlaying()", load + " s.play(); s.stop();"), "false");
    EXPECT_EQ(Eval("s.position", load + " s.position = 1000; s.reset();"), "0");
    EXPECT_EQ(Eval("s.pitch", load), "100");
    EXPECT_EQ(Eval("s.pan", load), "0");
    // Pitch and pan read back exactly as set, at their ends too, while playing as well.
    for (const char* pitch : {"1", "57", "200", "1000"})
        EXPECT_EQ(Eval("s.pitch", load + " s.pitch = " + pitch + ";"), pitch);
    for (const char* pan : {"-100", "-33", "0", "57", "100"})
        EXPECT_EQ(Eval("s.pan", load + " s.play(); s.pan = " + pan + ";"), pan);
    // A float is accepted where an integer is expected and loses its fraction, so 150.9 reads back
    // as 150. Changing both members must not stop the playback either.
    EXPECT_EQ(Eval("s.pitch + \" \" + s.pan + \" \" + s.isPlaying()",
                   load + " s.play(); s.pitch = 150.9; s.pan = -20;"),
              "\"150 -20 true\"");
    // The middle of the text differs from run to run, so only its start and end are compared. The
    // quotes belong to Eval's description of a string result.
    const std::string text = Eval("s.tostring()", load);
    EXPECT_EQ(text.rfind("\"<Sound instance at ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), ")>\"") << text;
}

TEST_F(AudioBinding, SoundMembersCheckTheirValues) {
    const std::string load = "local s = Sound.Load(\"tone.wav\");";
    // Assignments go through the _set metamethod, whose argument 1 is the key; that is why the
    // errors name "Sound._set" and argument 2.
    EXPECT_EQ(Eval("s.repeat = 1", load), ErrorText("Sound._set", "Invalid argument 2 'value', expected a bool"));
    EXPECT_EQ(Eval("s.volume = true", load), ErrorText("Sound._set", "Invalid argument 2 'value', expected a integer"));
    EXPECT_EQ(Eval("s.position = \"x\"", load), ErrorText("Sound._set", "Invalid argument 2 'value', expected a integer"));
    EXPECT_EQ(Eval("s.pitch = \"x\"", load), ErrorText("Sound._set", "Invalid argument 2 'value', expected a integer"));
    EXPECT_EQ(Eval("s.pan = null", load), ErrorText("Sound._set", "Invalid argument 2 'value', expected a integer"));
    // Values just outside 1 to 1000, and far outside. 0.5 is a number and so passes the type
    // check, but is cut to 0 and then fails the range check.
    for (const char* pitch : {"0", "-1", "1001", "0.5", "2147483647"})
        EXPECT_EQ(Eval(std::string("s.pitch = ") + pitch, load), ErrorText("Sound._set", "Invalid pitch")) << pitch;
    for (const char* pan : {"-101", "101", "-2147483648"})
        EXPECT_EQ(Eval(std::string("s.pan = ") + pan, load), ErrorText("Sound._set", "Invalid pan")) << pan;
    // A refused value leaves the member as it was.
    EXPECT_EQ(Eval("s.pitch + \" \" + s.pan", load + " s.pitch = 300; s.pan = 40;"
                   " try { s.pitch = 0; } catch (e) {} try { s.pan = 200; } catch (e) {}"),
              "\"300 40\"");
    // Unknown and read-only keys are missing members: the script sees no such index.
    EXPECT_EQ(Eval("s.length = 5", load), "error: the index 'length' does not exist");
    EXPECT_EQ(Eval("s.speed = 5", load), "error: the index 'speed' does not exist");
    EXPECT_EQ(Eval("s.speed", load), "error: the index 'speed' does not exist");
    // The catch lets the chunk go on to its return, which shows that the refused write left the
    // length alone.
    EXPECT_EQ(Eval("s.length", load + " try { s.length = 5; } catch (e) {}"), std::to_string(kFrames));
}

TEST_F(AudioBinding, ASoundEffectShowsItsVolumePitchAndPan) {
    const std::string load = "local e = SoundEffect.Load(\"tone.wav\");";
    EXPECT_EQ(Eval("typeof e", load), "\"SoundEffect\"");
    EXPECT_EQ(Eval("e.volume", load), "100");
    EXPECT_EQ(Eval("e.volume", load + " e.volume = 57;"), "56");
    EXPECT_EQ(Eval("e.volume = false", load), ErrorText("SoundEffect._set", "Invalid argument 2 'value', expected a integer"));
    EXPECT_EQ(Eval("e.pitch + \" \" + e.pan", load), "\"100 0\"");
    EXPECT_EQ(Eval("e.pitch + \" \" + e.pan", load + " e.play(); e.pitch = 1000; e.pan = -100; e.play();"),
              "\"1000 -100\"");
    EXPECT_EQ(Eval("e.pitch = 1001", load), ErrorText("SoundEffect._set", "Invalid pitch"));
    EXPECT_EQ(Eval("e.pitch = 0", load), ErrorText("SoundEffect._set", "Invalid pitch"));
    EXPECT_EQ(Eval("e.pan = 101", load), ErrorText("SoundEffect._set", "Invalid pan"));
    EXPECT_EQ(Eval("e.pan = -101", load), ErrorText("SoundEffect._set", "Invalid pan"));
    EXPECT_EQ(Eval("e.pan = \"left\"", load), ErrorText("SoundEffect._set", "Invalid argument 2 'value', expected a integer"));
    EXPECT_EQ(Eval("e.pitch = true", load), ErrorText("SoundEffect._set", "Invalid argument 2 'value', expected a integer"));
    // Members that Sound has and SoundEffect lacks; reading and writing must both report a missing
    // index.
    for (const std::string key : {"repeat", "length", "position"}) {
        EXPECT_EQ(Eval("e." + key, load), "error: the index '" + key + "' does not exist");
        EXPECT_EQ(Eval("e." + key + " = 1", load), "error: the index '" + key + "' does not exist");
    }
    EXPECT_EQ(Eval("e.volume", load + " e.play(); e.play(); e.play(); e.stop();"), "100");
    const std::string text = Eval("e.tostring()", load);
    EXPECT_EQ(text.rfind("\"<SoundEffect instance at ", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 3), ")>\"") << text;
}

TEST_F(AudioBinding, AStreamedSoundPlaysOnWhateverTheScriptDoesWithItsStream) {
    // Three ways to spoil the source after loading: drop the script's reference, empty the Blob,
    // or overwrite its header.
    const char* const afterwards[] = {"::source = null;", "::source.clear();",
                                      "::source.seek(0); ::source.writeString(\"garbage\");"};
    for (const char* change : afterwards) {
        SCOPED_TRACE(change);
        SetBlob("source", wav_);
        // The sound goes into a root slot because the Evals below are separate chunks and a local
        // would be gone by then. The change runs in this same chunk, after loading and before the
        // length is read.
        ASSERT_EQ(Eval("kept.length", std::string("::kept <- Sound.LoadFromStream(source, true);") + change),
                  std::to_string(kFrames));
        // Far past what was decoded at loading: the sound must still have all of the data.
        EXPECT_EQ(Eval("kept.isPlaying()", "kept.position = 200000; kept.play();"), "true");
        // Reaching 210000 takes about 0.2 s of playing. Another 30000 frames, some 0.6 s, follow
        // before the end, leaving the 5 ms polls ample time to see it.
        EXPECT_TRUE(WaitUntil([] { return Eval("kept.position > 210000") == "true"; }));
        EXPECT_EQ(Eval("kept = null"), "null");
    }
    dir_->writeFile("data/long.wav", wav_);
    // The same check for a File, closed by the script straight after loading and before anything
    // plays.
    ASSERT_EQ(Eval("kept.length", "local f = File.Open(\"long.wav\"); ::kept <- Sound.LoadFromStream(f, true); f.close();"),
              std::to_string(kFrames));
    EXPECT_EQ(Eval("kept.isPlaying()", "kept.position = 200000; kept.play();"), "true");
    EXPECT_TRUE(WaitUntil([] { return Eval("kept.position > 210000") == "true"; }));
    EXPECT_EQ(Eval("kept = null"), "null");

    SetBlob("wavBlob", wav_);
    EXPECT_EQ(Eval("e.volume", "local e = SoundEffect.LoadFromStream(wavBlob);"), "100");
}

// Calling the class itself yields an instance with no sound behind it, which methods must refuse
// with a script error. The last case has a real sound of the wrong class: call() hands a
// SoundEffect to Sound.play as its environment object.
TEST_F(AudioBinding, InstancesMadeByTheClassesThemselvesHaveNoSound) {
    EXPECT_EQ(Eval("Sound().play()"),
              ErrorText("Sound.play", "Invalid type of environment object, expected a Sound instance"));
    EXPECT_EQ(Eval("SoundEffect().play()"),
              ErrorText("SoundEffect.play", "Invalid type of environment object, expected a SoundEffect instance"));
    EXPECT_EQ(Eval("Sound.play.call(SoundEffect.Load(\"tone.wav\"))"),
              ErrorText("Sound.play", "Invalid type of environment object, expected a Sound instance"));
}

}  // namespace
