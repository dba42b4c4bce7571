// The start-up sequence as engine.log shows it, and the exit code, for the configuration
// file and command-line cases.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace {

using testing_support::EngineGame;
using testing_support::RunOptions;
using testing_support::RunResult;
using Lines = std::vector<std::string>;

// A full start, in order, up to and including entering the game directory.
const Lines kStartLines = {
    "Info   : Orvane Engine 2.0.0",
    "Info   : Initialize filesystem",
    "Info   : Initialize system",
    "Info   : Initialize video",
    "Info   : Initialize audio",
    "Info   : Initialize input",
    "Info   : Initialize script",
    "Info   : Load configuration",
    "Info   : Process command line options",
    "Info   : Enter game directory",
};

// The path is quoted exactly as it was configured or given, which lets the tests read from the log
// which data path was used.
std::string EnterError(const std::string& path) {
    return "Error  : Could not enter game directory '" + path + "'";
}

Lines StartThenEnterError(const std::string& path) {
    Lines lines = kStartLines;
    lines.push_back(EnterError(path));
    return lines;
}

// A full start and the game run, followed by what the run logged.
Lines StartAndRun(const Lines& runLines = {}) {
    // Without runLines the result is the 10 start lines and "Run game". Tests compare it with the
    // whole log, so an additional warning anywhere makes them fail.
    Lines lines = kStartLines;
    lines.push_back("Info   : Run game");
    lines.insert(lines.end(), runLines.begin(), runLines.end());
    return lines;
}

// The name is the configured one, without the .nut of the file on disk: MainScript = main stands
// for main.nut.
Lines MainNotFound(const std::string& name) { return StartAndRun({"Error  : Main script '" + name + "' not found"}); }

// Prints one line: each argument of main in brackets, then "done" (print adds the newline).
const char* kEchoArgs =
    "function main(...) { local s = \"\"; foreach (a in vargv) s += \"[\" + a + \"]\"; print(s + \"done\"); }\n";

// GoogleTest builds a new fixture for each test, so each starts with its own game. Several runs
// within one test share that game and see the files left by the runs before.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // A fatal failure in SetUp keeps the test body from running, so a missing display is
        // reported once with its reason and not as a wrong log.
        ASSERT_TRUE(display && *display) << "these tests open a window: run them under xvfb-run";
    }
    EngineGame game;
};

TEST_F(Startup, NoArgumentsAndNoConfigLooksForDataGame) {
    // The directory is left empty: start-up then gets as far as "Run game", and the error names
    // the default script.
    game.makeDir("data");
    const RunResult run = game.run();
    EXPECT_TRUE(run.exitedCleanly()) << run.stderrText;
    EXPECT_EQ(run.logLines(), MainNotFound("game")) << run.log;
    EXPECT_FALSE(game.exists("engine.cfg"));  // the engine never writes its configuration
}

TEST_F(Startup, RunsTheMainScriptOfTheGameDirectory) {
    game.writeFile("data/game.nut", kEchoArgs);
    const RunResult run = game.run();
    EXPECT_TRUE(run.exitedCleanly()) << run.stderrText;
    EXPECT_EQ(run.logLines(), StartAndRun()) << run.log;
    EXPECT_EQ(run.output, "done\n");
}

TEST_F(Startup, MissingGameDirectoryIsLoggedAndExitCodeIsZero) {
    // Nothing has been created, so entering the default directory data fails.
    const RunResult run = game.run();
    EXPECT_TRUE(run.exitedCleanly());
    EXPECT_EQ(run.logLines(), StartThenEnterError("data")) << run.log;
}

TEST_F(Startup, ConfiguredGameDirectoryAndMainScript) {
    // The same configuration serves three runs, each getting one step further: no directory, an
    // empty directory, then a directory with the script. The directory shared is not created, and
    // the expected logs have no line about it.
    game.writeConfig("[Engine]\nCommonPath = shared\nDataPath = startup\nMainScript = main\n");
    EXPECT_EQ(game.run().logLines(), StartThenEnterError("startup"));
    game.makeDir("startup");
    EXPECT_EQ(game.run().logLines(), MainNotFound("main"));
    game.writeFile("startup/main.nut", kEchoArgs);
    RunOptions options;
    // Only this run checks the output, and output.txt lies in the game directory, which is startup
    // here and not data.
    options.gameDir = "startup";
    const RunResult run = game.run({}, options);
    EXPECT_EQ(run.logLines(), StartAndRun()) << run.log;
    EXPECT_EQ(run.output, "done\n");
}

TEST_F(Startup, CommandLineOverridesTheConfiguration) {
    game.writeConfig("[Engine]\nDataPath = configured\nMainScript = cfgmain\n");
    // This directory exists so that a wrong fallback to it would show: the log would then say that
    // the main script was not found instead of naming "given".
    game.makeDir("configured");
    EXPECT_EQ(game.run({"-data", "given"}).logLines(), StartThenEnterError("given"));
    game.makeDir("given");
    // -data replaces the data path alone; the main script still comes from the configuration.
    EXPECT_EQ(game.run({"-data", "given"}).logLines(), MainNotFound("cfgmain"));
    // When an option is repeated, the last value counts.
    EXPECT_EQ(game.run({"-data", "given", "-main", "a", "-main", "b"}).logLines(), MainNotFound("b"));
    // Option names are case-sensitive: -Main and its value are passed over without a log line, and
    // cfgmain stays.
    EXPECT_EQ(game.run({"-data", "given", "-Main", "a"}).logLines(), MainNotFound("cfgmain"));
}

TEST_F(Startup, ArgValuesReachMainInOrder) {
    game.writeFile("data/game.nut", kEchoArgs);
    // -arg takes the next word whatever it looks like. In "-arg -arg -arg x" the words pair up as
    // (-arg, -arg) and (-arg, x), which gives [-arg][x]. An empty word is still an argument and
    // prints as [].
    const struct {
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {{}, "done\n"},
        {{"-arg", "1", "-arg", "two words", "-arg", ""}, "[1][two words][]done\n"},
        {{"-arg", "-data", "elsewhere"}, "[-data]done\n"},  // the word after it is ignored
        {{"-arg"}, "done\n"},                             // no value follows
        {{"-arg", "-arg", "-arg", "x"}, "[-arg][x]done\n"},
        {{"-data", "data", "-arg", "a", "stray", "-arg", "b"}, "[a][b]done\n"},
    };
    for (const auto& c : cases) {
        const RunResult run = game.run(c.args);
        // The cases share one game directory, so this also requires each run to start its
        // output.txt anew.
        EXPECT_EQ(run.output, c.output);
        EXPECT_EQ(run.logLines(), StartAndRun()) << run.log;
    }
}

TEST_F(Startup, DataPathIsEnteredAsWrittenRelativeToTheStartDirectory) {
    // The directory has no script: the "not found" line proves that it was entered, while a wrong
    // path would end in the enter error.
    game.makeDir("games/one");
    EXPECT_EQ(game.run({"-data", "games/one"}).logLines(), MainNotFound("game"));
    EXPECT_EQ(game.run({"-data", game.at("games/one")}).logLines(), MainNotFound("game"));  // absolute
    EXPECT_EQ(game.run({"-data", "games/two"}).logLines(), StartThenEnterError("games/two"));
}

// Each case runs with no game directory at all, so the error line names the data path used.
struct OptionCase {
    const char* name;
    // Null means that no engine.cfg is written at all, so the defaults apply.
    const char* config;  // engine.cfg, or null
    std::vector<std::string> args;
    // The path that the enter error must quote.
    const char* dataPath;
};

// GoogleTest finds this function through the namespace of OptionCase and uses it to show a failing
// parameter by its name instead of its raw bytes.
void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }


// A last -data has no value and changes nothing. After -arg the word "-data" is a value, so
// "other" is a stray word and the default stays. With a byte order mark the first line is not
// recognised as [Engine], so its DataPath is not used. The value "caf\xC3\xA9" ends before its
// first byte outside ASCII, leaving "caf".
const OptionCase kOptionCases[] = {
    {"default", nullptr, {}, "data"},
    {"configured", "[Engine]\nDataPath=cfg\n", {}, "cfg"},
    {"option wins over configuration", "[Engine]\nDataPath=cfg\n", {"-data", "cli"}, "cli"},
    {"data as last argument is ignored", "[Engine]\nDataPath=cfg\n", {"-data"}, "cfg"},
    {"arg swallows the next option name", nullptr, {"-arg", "-data", "other"}, "data"},
    {"later data wins", nullptr, {"-data", "first", "-data", "second"}, "second"},
    {"capital letter is no option", nullptr, {"-Data", "x"}, "data"},
    {"double dash is no option", nullptr, {"--data", "x"}, "data"},
    {"joined form is no option", nullptr, {"-data=x"}, "data"},
    {"empty value is taken", "[Engine]\nDataPath=cfg\n", {"-data", ""}, ""},
    {"value starting with a dash", nullptr, {"-data", "-main"}, "-main"},
    {"value with spaces", nullptr, {"-data", "two words"}, "two words"},
    {"other options leave data alone", nullptr, {"-main", "m", "-common", "c", "-arg", "a"}, "data"},
    {"byte order mark hides the section", "\xEF\xBB\xBF[Engine]\nDataPath=cfg\n", {}, "data"},
    {"value cut at a UTF-8 letter", "[Engine]\nDataPath=caf\xC3\xA9\n", {}, "caf"},
    {"CR LF configuration", "[Engine]\r\nDataPath=crlf\r\n", {}, "crlf"},
    {"lower-case section ignored", "[engine]\nDataPath=cfg\n", {}, "data"},
};

// Startup has no parameter of its own; adding the interface here gives these tests its display
// check and game while the plain TEST_F tests stay as they are.
class StartupOptions : public Startup, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(StartupOptions, ErrorLineNamesTheDataPath) {
    const OptionCase& c = GetParam();
    if (c.config) game.writeConfig(c.config);
    const RunResult run = game.run(c.args);
    EXPECT_TRUE(run.exitedCleanly());
    // Comparing the whole log also shows that unknown words such as --data cause no warning.
    EXPECT_EQ(run.logLines(), StartThenEnterError(c.dataPath)) << run.log;
}

INSTANTIATE_TEST_SUITE_P(Options, StartupOptions, ::testing::ValuesIn(kOptionCases),
                         [](const ::testing::TestParamInfo<OptionCase>& info) {
                             std::string name;
                             // GoogleTest does not accept spaces or punctuation in these names, so
                             // "CR LF configuration" becomes CR_LF_configuration. Names in the
                             // table must still differ after this replacement, since test names
                             // have to be unique.
                             for (const char* p = info.param.name; *p; ++p) name += std::isalnum(*p) ? *p : '_';
                             return name;
                         });

TEST_F(Startup, ExistingLogIsReplaced) {
    game.makeDir("data");
    // The old log is far longer than the 12 lines expected. Were it overwritten in place without
    // being cut, its tail with the stale line would remain; were it appended to, the x's would
    // come first.
    game.writeFile("engine.log", std::string(5000, 'x') + "\nInfo   : stale line\n");
    const RunResult run = game.run();
    EXPECT_EQ(run.logLines(), MainNotFound("game")) << run.log;
}

TEST_F(Startup, LogThatCannotBeCreatedDoesNotStopTheEngine) {
    game.writeFile("data/game.nut", kEchoArgs);
    game.makeDir("engine.log");  // not a file: the log cannot be opened, even by root
    // There is no log to look at, so the printed argument is the proof that the game ran.
    const RunResult run = game.run({"-arg", "x"});
    EXPECT_TRUE(run.exitedCleanly()) << run.stderrText;
    EXPECT_EQ(run.output, "[x]done\n");
}

TEST_F(Startup, UnwritableStartDirectory) {
    game.writeFile("data/game.nut", kEchoArgs);
    ASSERT_EQ(chmod(game.at("data").c_str(), 0777), 0);  // output.txt goes there
    // Mode 0555 allows listing and entering but no new files, so engine.log cannot be created. It
    // is set after the script has been written below this directory.
    ASSERT_EQ(chmod(game.startDir().c_str(), 0555), 0);
    RunOptions options;
    options.unprivileged = true;  // permission bits do not hold back root
    // The unprivileged user cannot read the virtual display's key; no window is needed.
    options.env = {"SDL_VIDEODRIVER=dummy"};
    const RunResult run = game.run({"-arg", "y"}, options);
    EXPECT_TRUE(run.exitedCleanly()) << "exit " << run.exitCode << " signal " << run.signal << "\n"
                                     << run.stderrText;
    EXPECT_FALSE(run.logExists);
    EXPECT_EQ(run.output, "[y]done\n");
    // Removing entries from a directory needs write permission on it, so it is given back before
    // the game is cleaned up.
    chmod(game.startDir().c_str(), 0755);
}

TEST_F(Startup, FailedVideoStartStopsStartUp) {
    const struct {
        const char* name;
        std::vector<std::string> env;
        const char* reason;  // the line before "Could not initialize video", or null
    } cases[] = {
        {"x11 asked for, no display", {"DISPLAY=", "SDL_VIDEODRIVER=x11", "WAYLAND_DISPLAY="}, nullptr},
        // SDL would take its offscreen driver and the game would run unseen.
        {"no driver asked for, no display", {"DISPLAY=", "SDL_VIDEODRIVER=", "WAYLAND_DISPLAY="},
         "Error  : No display: SDL would use its 'offscreen' video driver (set "
         "SDL_VIDEODRIVER=offscreen to run without a display)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a start directory of its own, so the log it reads cannot stem from the
        // case before.
        EngineGame fresh;
        fresh.makeDir("data");
        RunOptions options;
        options.env = c.env;
        const RunResult run = fresh.run({}, options);
        EXPECT_TRUE(run.exitedCleanly());
        const Lines lines = run.logLines();
        // Four start lines and the error are the least that must be there; the iterators and the
        // index below rely on it.
        ASSERT_GE(lines.size(), 5u) << run.log;
        // The first four lines reach up to and including "Initialize video".
        EXPECT_EQ(Lines(lines.begin(), lines.begin() + 4), Lines(kStartLines.begin(), kStartLines.begin() + 4));
        EXPECT_EQ(lines.back(), "Error  : Could not initialize video") << run.log;
        if (c.reason) {
            // The last line is the general error, so the reason is the last but one.
            EXPECT_EQ(lines[lines.size() - 2], c.reason) << run.log;
        }
        EXPECT_EQ(run.log.find("Initialize audio"), std::string::npos);
    }
}

TEST_F(Startup, TheOffscreenDriverRunsAGameWhenAskedForOrWithAWarning) {
    const struct {
        const char* name;
        std::vector<std::string> env;
        // Null also means that no line may stand between the video and the audio line.
        const char* warning;  // the line after "Initialize video", or null
    } cases[] = {
        {"asked for", {"DISPLAY=", "SDL_VIDEODRIVER=offscreen", "WAYLAND_DISPLAY="}, nullptr},
        {"a named display that does not answer", {"DISPLAY=:9999", "SDL_VIDEODRIVER=", "WAYLAND_DISPLAY="},
         "Warning: Could not reach the display ':9999': SDL uses its 'offscreen' video driver, and nothing is "
         "shown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineGame fresh;
        // Opening a window makes the game really use the driver; "drawn" is printed only if that
        // worked.
        fresh.writeFile("data/game.nut", "function main() { OpenWindow(64, 48, false); print(\"drawn\"); }");
        RunOptions options;
        options.env = c.env;
        const RunResult run = fresh.run({}, options);
        EXPECT_TRUE(run.exitedCleanly());
        EXPECT_EQ(run.logLines().back(), "Info   : Run game") << run.log;
        EXPECT_EQ(run.output, "drawn\n");
        // The text searched for joins the neighbouring lines. With a warning it must stand exactly
        // between "Initialize video" and "Initialize audio"; without one the two must follow each
        // other directly. So the result is true in both cases when the log is as expected.
        const bool warned = run.log.find("Info   : Initialize video\n" + std::string(c.warning ? c.warning : "") +
                                         (c.warning ? "\n" : "") + "Info   : Initialize audio") != std::string::npos;
        EXPECT_TRUE(warned) << run.log;
    }
}

TEST_F(Startup, FailedAudioStartStopsStartUp) {
    game.makeDir("data");
    RunOptions options;
    // OpenAL Soft takes its list of backends from this variable; a name it does not know leaves it
    // without a device to open.
    options.env = {"ALSOFT_DRIVERS=no-such-driver"};
    const RunResult run = game.run({}, options);
    EXPECT_TRUE(run.exitedCleanly());
    const Lines lines = run.logLines();
    // Five start lines, up to "Initialize audio", and the error.
    ASSERT_GE(lines.size(), 6u) << run.log;
    EXPECT_EQ(Lines(lines.begin(), lines.begin() + 5), Lines(kStartLines.begin(), kStartLines.begin() + 5));
    EXPECT_EQ(lines.back(), "Error  : Could not initialize audio") << run.log;
    EXPECT_EQ(run.log.find("Initialize input"), std::string::npos);
    // The configuration is loaded after the devices are started, so a failed audio start ends the
    // engine before engine.cfg is read.
    EXPECT_EQ(run.log.find("Load configuration"), std::string::npos);
}

}  // namespace
