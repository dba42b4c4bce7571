// The bundled demo game (demo/) played in the real engine: real window on the test's X
// display, real key presses through xdotool, a captured frame checked pixel by pixel, the
// high score file read and written, and (when the audio bindings are there) real sound
// written by OpenAL's wave back-end.
#include <gtest/gtest.h>

#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_runner.h"
#include "graphics/canvas.h"
#include "graphics/image_file.h"
#include "io/file.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EngineGame;
using testing_support::RunOptions;
using testing_support::RunResult;

// Mesa renders with its default number of threads, as on a player's machine: the engine
// closes the GL context and the window before the display, and ends without hanging.
RunOptions Options(std::vector<std::string> env = {}) {
    RunOptions options;
    options.env = std::move(env);
    return options;
}

// The cockpit colour of the player's ship (tools/make_demo_assets.py, PLAYER_CORE).
constexpr uint8_t kPlayerCore[4] = {64, 200, 255, 255};
constexpr int kWindowWidth = 640, kWindowHeight = 480;

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The output line that starts with prefix, without the prefix ("" when there is none).
std::string OutputValue(const std::string& output, const std::string& prefix) {
    std::istringstream lines(output);
    std::string line;
    while (std::getline(lines, line))
        if (line.compare(0, prefix.size(), prefix) == 0) return line.substr(prefix.size());
    return "";
}

std::vector<int> Numbers(const std::string& text) {
    std::istringstream in(text);
    std::vector<int> numbers;
    int n;
    while (in >> n) numbers.push_back(n);
    return numbers;
}

// Runs a shell command and returns its standard output.
std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " > /dev/null 2>&1").c_str()) == 0;
}

Ref<Canvas> LoadPng(const std::string& path) {
    Ref<File> file = Ref<File>::adopt(new File);
    if (!file->open(File::IN, path)) return nullptr;
    return LoadImage(file.get());
}

class DemoGame : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            skipReason_ = "no display: run under xvfb-run";
            return;
        }
        // A probe game tells which modules the engine registers.
        EngineGame probe;
        probe.writeFile("data/game.nut",
                        "function main() { foreach (name in [\"OpenWindow\", \"Sound\", \"SoundEffect\"])"
                        " print(name + \" \" + (name in getroottable())); }");
        const std::string found = probe.run({}, Options()).output;
        if (found.find("OpenWindow true") == std::string::npos)
            skipReason_ = "the engine registers no graphics functions (OpenWindow missing)";
        hasAudio_ = found.find("Sound true") != std::string::npos &&
                    found.find("SoundEffect true") != std::string::npos;
    }

    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        // The demo as a newcomer would copy it: its engine.cfg, data/ and common/.
        const fs::path demo = ORVANE_DEMO_DIR;
        ASSERT_TRUE(fs::exists(demo / "data/gfx/sprites.png")) << "build the target demo_assets";
        for (const char* part : {"engine.cfg", "data", "common"})
            fs::copy(demo / part, fs::path(game.startDir()) / part, fs::copy_options::recursive);
        // What earlier runs of the demo in place may have left behind.
        for (const char* left : {"data/highscore.json", "data/output.txt", "data/shot.png"})
            fs::remove(fs::path(game.startDir()) / left);
    }

    // Sound arguments for a run: none when the audio bindings are registered, else the
    // demo's own switch that loads no sound.
    std::vector<std::string> soundArgs() const {
        if (hasAudio_) return {};
        return {"-arg", "sound=off"};
    }

    // Checks what every clean run shows: exit code 0, the log ending with "Run game" and no
    // error line, and the summary the demo prints last.
    void ExpectCleanRun(const RunResult& run) {
        EXPECT_TRUE(run.exitedCleanly()) << "exit code " << run.exitCode << ", signal " << run.signal
                                         << (run.timedOut ? ", killed after the time limit" : "")
                                         << "\nstderr: " << run.stderrText;
        const std::vector<std::string> lines = run.logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Info   : Run game") << run.log;
        EXPECT_EQ(run.log.find("Error"), std::string::npos) << run.log;
        EXPECT_EQ(OutputValue(run.output, "scripts: "), "6") << run.output;  // every lib required once
        EXPECT_NE(run.output.find("\nbye"), std::string::npos) << run.output;
    }

    // The captured frame: window-sized, the player's cockpit block in its colour at the
    // position the game reports, and more than a handful of colours elsewhere.
    void ExpectCapturedFrame(const std::string& output) {
        Ref<Canvas> shot = LoadPng(game.at("data/shot.png"));
        ASSERT_TRUE(shot) << "no readable data/shot.png";
        ASSERT_EQ(shot->getWidth(), kWindowWidth);
        ASSERT_EQ(shot->getHeight(), kWindowHeight);
        ASSERT_EQ(OutputValue(output, "player drawn: "), "yes") << output;
        const std::vector<int> core = Numbers(OutputValue(output, "player core: "));
        ASSERT_EQ(core.size(), 3u) << output;
        for (int y = core[1]; y < core[1] + core[2]; ++y)
            for (int x = core[0]; x < core[0] + core[2]; ++x) {
                ASSERT_TRUE(x >= 0 && x < kWindowWidth && y >= 0 && y < kWindowHeight);
                const uint8_t* p = shot->getRow(y) + size_t(x) * 4;
                ASSERT_TRUE(std::equal(p, p + 4, kPlayerCore))
                    << "pixel " << x << ", " << y << " is " << int(p[0]) << " " << int(p[1]) << " "
                    << int(p[2]) << " " << int(p[3]);
            }
        std::set<uint32_t> colours;
        for (int32_t i = 0; i < shot->getPixelCount(); ++i) colours.insert(shot->getPixelByIndex(i));
        EXPECT_GT(colours.size(), 10u) << "the frame shows hardly anything";
    }

    EngineGame game;
    static inline std::string skipReason_;
    static inline bool hasAudio_ = false;
};

TEST_F(DemoGame, KeyboardMovesThePlayerAndEscapeQuits) {
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    game.writeFile("data/highscore.json", "{\"best\":1234}");
    std::vector<std::string> args = {"-arg", "frames=3000", "-arg", "capture=shot.png"};
    for (const std::string& a : soundArgs()) args.push_back(a);

    // The engine runs in the background while xdotool plays: hold Right, fire, press Escape.
    // Every action first gives the window the keyboard focus again, in case another window
    // on the display took it.
    auto engine = game.start(args, Options());
    std::string window =
        Capture("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(engine->pid()) +
                " --name 'Star Defender' | head -n 1");
    window.erase(window.find_last_not_of(" \n") + 1);
    auto focused = [&](const std::string& action) {
        return Xdotool("windowfocus --sync " + window + " " + action);
    };
    bool played = !window.empty() && focused("keydown Right");
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    played = played && focused("keyup Right") && focused("key space");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    bool quit = false;
    for (int attempt = 0; played && attempt < 5 && !quit; ++attempt)
        quit = focused("key Escape") &&
               testing_support::WaitUntil([&] { return engine->ended(); }, 3);
    if (!quit && !window.empty()) Xdotool("windowclose " + window);  // don't wait 3000 frames
    const RunResult run = engine->wait();
    ASSERT_FALSE(window.empty()) << "no window titled 'Star Defender' appeared\n" << run.log;
    ASSERT_TRUE(played) << "xdotool failed";
    ASSERT_TRUE(quit) << "Escape did not end the game";

    ExpectCleanRun(run);
    // The stored best score was read at start and, not beaten, left as it was.
    EXPECT_EQ(run.output.rfind("high score: 1234\n", 0), 0u) << run.output;
    EXPECT_EQ(ReadText(game.at("data/highscore.json")), "{\"best\":1234}");
    // Escape ended the game long before the frame limit; Right moved the ship right.
    const std::vector<int> frames = Numbers(OutputValue(run.output, "frames: "));
    ASSERT_EQ(frames.size(), 1u) << run.output;
    EXPECT_LT(frames[0], 3000);
    const std::vector<int> player = Numbers(OutputValue(run.output, "player: "));
    ASSERT_EQ(player.size(), 2u) << run.output;
    EXPECT_GT(player[0], (kWindowWidth - 32) / 2) << "the ship did not move right";
    ExpectCapturedFrame(run.output);
}

// Polls the file until its text matches, or a bound meant only against a broken run passes.
bool WaitForFile(const std::string& path, const std::regex& pattern) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!std::regex_search(ReadText(path), pattern)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

TEST_F(DemoGame, ANewBestScoreAsksForTheNameAndKeepsIt) {
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    // Any end of a game beats this, so the player need not play: the enemies that reach the
    // ground end it by themselves. What it scores is left to chance (the idle ship may still
    // catch a falling star).
    game.writeFile("data/highscore.json", "{\"best\":-1,\"name\":\"nobody\"}");
    std::vector<std::string> args = {"-arg", "frames=100000"};
    for (const std::string& a : soundArgs()) args.push_back(a);
    auto engine = game.start(args, Options());
    std::string window =
        Capture("timeout 60 xdotool search --sync --onlyvisible --pid " + std::to_string(engine->pid()) +
                " --name 'Star Defender' | head -n 1");
    window.erase(window.find_last_not_of(" \n") + 1);
    auto focused = [&](const std::string& action) {
        return Xdotool("windowfocus --sync " + window + " " + action);
    };
    // The score is kept the moment the game ends, with no name yet, before it is asked for.
    const std::string file = game.at("data/highscore.json");
    const bool over = !window.empty() && WaitForFile(file, std::regex("\"name\":\"\""));
    std::smatch found;
    const std::string scored = ReadText(file);
    const std::string best =
        std::regex_search(scored, found, std::regex("\"best\":(\\d+)[,}]")) ? found[1].str() : "";
    // Typed text, a held-down Backspace would repeat: one press here, then Return.
    const bool typed = over && focused("type Adx") && focused("key BackSpace") &&
                       focused("type a") && focused("key Return");
    const bool named = typed && WaitForFile(file, std::regex("\"name\":\"Ada\""));
    bool quit = false;
    for (int attempt = 0; named && attempt < 5 && !quit; ++attempt)
        quit = focused("key Escape") &&
               testing_support::WaitUntil([&] { return engine->ended(); }, 3);
    if (!quit && !window.empty()) Xdotool("windowclose " + window);
    const RunResult run = engine->wait();
    ASSERT_FALSE(window.empty()) << "no window titled 'Star Defender' appeared\n" << run.log;
    ASSERT_TRUE(over) << "the game did not end with a new best score: " << ReadText(file);
    ASSERT_FALSE(best.empty()) << "no score kept with the empty name: " << scored;
    ASSERT_TRUE(typed) << "xdotool failed";
    ASSERT_TRUE(named) << "the name typed was not kept: " << ReadText(file);
    ASSERT_TRUE(quit) << "Escape did not end the game";
    ExpectCleanRun(run);
    const std::string stored = ReadText(file);
    // The score is kept as it was; the name is added to it.
    EXPECT_TRUE(std::regex_search(stored, std::regex("\"best\":" + best + "[,}]"))) << stored;
    EXPECT_TRUE(std::regex_search(stored, std::regex("\"name\":\"Ada\""))) << stored;
    // The next run reads both back.
    const RunResult next = game.run({"-arg", "frames=5", "-arg", "sound=off"}, Options());
    ExpectCleanRun(next);
    EXPECT_EQ(next.output.rfind("high score: " + best + "\nbest player: Ada\n", 0), 0u) << next.output;
}

TEST_F(DemoGame, QuitRequestEndsTheGameCleanly) {
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    // The engine turns SIGTERM into the same quit request as the window's close button, which
    // the game sees as APP_QUIT_EVENT. The engine's process id comes from its window.
    std::vector<std::string> args = {"-arg", "frames=3000", "-arg", "capture=shot.png"};
    for (const std::string& a : soundArgs()) args.push_back(a);
    auto engine = game.start(args, Options());
    std::string pid = Capture("timeout 60 xdotool search --sync --onlyvisible --pid " +
                              std::to_string(engine->pid()) + " --name 'Star Defender' getwindowpid %1");
    const bool asked = !pid.empty() && std::system(("kill -TERM " + pid).c_str()) == 0;
    const RunResult run = engine->wait();
    ASSERT_TRUE(asked) << "no window titled 'Star Defender' with a process id\n" << run.log;
    ExpectCleanRun(run);
    const std::vector<int> frames = Numbers(OutputValue(run.output, "frames: "));
    ASSERT_EQ(frames.size(), 1u) << run.output;
    EXPECT_LT(frames[0], 3000) << "the quit request did not end the game";
    ExpectCapturedFrame(run.output);
}

TEST_F(DemoGame, RunsAFixedNumberOfFramesWhateverTheStoredHighScore) {
    struct Case {
        const char* name;
        const char* stored;     // data/highscore.json before the run, or null for none
        const char* firstLine;  // the demo's first output line
    };
    const Case cases[] = {
        {"no file", nullptr, "high score: 0"},
        {"damaged file", "{\"best\":", "high score file unreadable, starting from 0: "},
        {"not a table", "[1, 2]", "high score: 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(game.at("data/highscore.json"));
        fs::remove(game.at("data/shot.png"));
        if (c.stored) game.writeFile("data/highscore.json", c.stored);
        std::vector<std::string> args = {"-arg", "frames=30", "-arg", "capture=shot.png"};
        for (const std::string& a : soundArgs()) args.push_back(a);
        const RunResult run = game.run(args, Options());
        ExpectCleanRun(run);
        EXPECT_EQ(run.output.rfind(c.firstLine, 0), 0u) << run.output;
        EXPECT_EQ(OutputValue(run.output, "frames: "), "30");
        ExpectCapturedFrame(run.output);
        // Nothing was scored, so nothing was written.
        EXPECT_EQ(fs::exists(game.at("data/highscore.json")), c.stored != nullptr);
    }
}

// The frame is scaled and the background drawn once where the driver has framebuffer
// objects; a driver without them still runs the game, in window pixels, drawing the
// background every frame.
TEST_F(DemoGame, RunsWithAndWithoutFramebufferObjects) {
    struct Case {
        const char* name;
        std::vector<std::string> env;
        const char* answer;  // "frame scaled" and "background drawn once"
    };
    const Case cases[] = {
        {"framebuffer objects", {}, "yes"},
        {"none", {"MESA_GL_VERSION_OVERRIDE=2.1",
                  "MESA_EXTENSION_OVERRIDE=-GL_ARB_framebuffer_object -GL_EXT_framebuffer_object "
                  "-GL_EXT_framebuffer_blit"},
         "no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(game.at("data/shot.png"));
        std::vector<std::string> args = {"-arg", "frames=30", "-arg", "capture=shot.png"};
        for (const std::string& a : soundArgs()) args.push_back(a);
        const RunResult run = game.run(args, Options(c.env));
        ExpectCleanRun(run);
        EXPECT_EQ(OutputValue(run.output, "frame scaled: "), c.answer) << run.output;
        EXPECT_EQ(OutputValue(run.output, "background drawn once: "), c.answer) << run.output;
        ExpectCapturedFrame(run.output);
    }
}

TEST_F(DemoGame, AutoplayScoresAndTheNextRunReadsTheBestScore) {
    // The attract mode shoots enemies by itself; 600 frames give it several.
    std::vector<std::string> args = {"-arg", "frames=600", "-arg", "autoplay"};
    for (const std::string& a : soundArgs()) args.push_back(a);
    const RunResult first = game.run(args, Options());
    ExpectCleanRun(first);
    const std::vector<int> score = Numbers(OutputValue(first.output, "score: "));
    ASSERT_EQ(score.size(), 1u) << first.output;
    ASSERT_GT(score[0], 0) << "autoplay hit nothing in 600 frames";
    EXPECT_EQ(OutputValue(first.output, "high score: "), "0");  // the first line: no file yet
    const std::string stored = ReadText(game.at("data/highscore.json"));
    // One JSON object whose slot "best" is the score (the slots may come in any order).
    EXPECT_TRUE(std::regex_search(stored, std::regex("^\\{.*\"best\":" + std::to_string(score[0]) + "[,}]")))
        << stored;

    const RunResult second = game.run({"-arg", "frames=5", "-arg", "sound=off"}, Options());
    ExpectCleanRun(second);
    EXPECT_EQ(second.output.rfind("high score: " + std::to_string(score[0]) + "\n", 0), 0u)
        << second.output;
}

TEST_F(DemoGame, RunsFromCompiledScriptsAlone) {
    // Every script compiled with nutc and its source removed: the main script loads as
    // game.nutc and RequireScript finds each lib/*.nutc.
    std::vector<fs::path> sources;
    for (const auto& entry : fs::recursive_directory_iterator(game.at("data")))
        if (entry.path().extension() == ".nut") sources.push_back(entry.path());
    ASSERT_EQ(sources.size(), 7u);
    for (const fs::path& source : sources) {
        const std::string virtualName =
            "/data/" + fs::relative(source, game.at("data")).generic_string();
        const std::string command = std::string(ORVANE_NUTC) + " --name " + virtualName + " " +
                                    source.string();
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        fs::remove(source);
        ASSERT_TRUE(fs::exists(fs::path(source).replace_extension(".nutc")));
    }
    std::vector<std::string> args = {"-arg", "frames=20", "-arg", "capture=shot.png"};
    for (const std::string& a : soundArgs()) args.push_back(a);
    const RunResult run = game.run(args, Options());
    ExpectCleanRun(run);
    EXPECT_EQ(OutputValue(run.output, "frames: "), "20");
    ExpectCapturedFrame(run.output);
}

TEST_F(DemoGame, PlaysMusicThroughTheAudioDevice) {
    if (!hasAudio_) GTEST_SKIP() << "the engine registers no Sound/SoundEffect classes yet";
    // OpenAL's wave back-end writes what the game plays into a file instead of a sound card.
    game.writeFile("alsoft.conf", "[wave]\nfile = " + game.at("played.wav") + "\n");
    const RunResult run = game.run(
        {"-arg", "frames=90"}, Options({"ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + game.at("alsoft.conf")}));
    ExpectCleanRun(run);
    EXPECT_EQ(OutputValue(run.output, "sound: "), "on");

    SF_INFO info = {};
    SNDFILE* file = sf_open(game.at("played.wav").c_str(), SFM_READ, &info);
    ASSERT_NE(file, nullptr) << "no played.wav: " << sf_strerror(nullptr);
    std::vector<float> samples(size_t(info.frames) * size_t(info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    float peak = 0.0f;
    for (float s : samples) peak = std::max(peak, std::fabs(s));
    // The music plays at half volume with a peak near 0.3; silence would be 0.
    EXPECT_GT(peak, 0.02f) << "the device played only silence";
}

}  // namespace
