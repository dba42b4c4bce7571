// A downloaded game may hold symbolic links anywhere (tar and zip keep them). The real engine
// runs a game directory whose links lead out of it: every file function, loader and saver
// refuses them as it refuses "..", links inside the game keep working, and engine.log and
// output.txt that are links are replaced by files of their own, never written through.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace fs = std::filesystem;

namespace {

using testing_support::EngineGame;
using testing_support::ReadFile;
using testing_support::RunResult;
using testing_support::TempDir;

// The arguments follow the order of symlink(): first what the link says, then where it lies. The
// target is stored as written and need not exist; a relative one is resolved from the directory
// that holds the link, so "inner" at data/in_dir leads to data/inner.
void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

// symlink_status looks at the link itself and not at its target, so a dangling link counts as a
// link too. With the error argument a missing path does not throw but gives false.
bool IsLink(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// Names and contents of everything in dir, to show that a run left it as it was.
std::string StateOf(const std::string& dir) {
    std::vector<std::string> lines;
    // By default the iterator does not descend into links to directories, so such a link adds just
    // its own name.
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string line = fs::relative(entry.path(), dir).string();
        // A file holding "secret" becomes "secret.txt = secret". Directories are listed by name
        // alone, which is enough for a stray new directory to change the state.
        if (entry.is_regular_file()) line += " = " + ReadFile(entry.path().string());
        lines.push_back(line);
    }
    // The order of a directory walk is unspecified; without sorting, two states of an unchanged
    // directory could differ.
    std::sort(lines.begin(), lines.end());
    std::string state;
    for (const std::string& line : lines) state += line + "\n";
    return state;
}

void RequireDisplay() {
    // Unset and empty both count as no display. The script calls OpenWindow before it tries
    // Texture.Load, so it cannot run to its end without one.
    const char* display = std::getenv("DISPLAY");
    ASSERT_TRUE(display && *display) << "these tests open a window: run them under xvfb-run";
}

// Each attempt prints "label -> result", the result being the value, "done" for none, or the
// error message.
const char* kAttempts = R"(
function attempt(label, fn) {
    local result = null;
    try {
        result = fn();
    } catch (e) {
        local at = e.find(" while executing ");
        result = "error " + (at == null ? e : e.slice(e.find(": ", at) + 2));
    }
    print(label + " -> " + (result == null ? "done" : result));
}

function main() {
    attempt("File.Open IN", @() File.Open("out/secret.txt").readString(6));
    attempt("File.Open IN link", @() File.Open("out_file").readString(6));
    attempt("File.Open OUT", @() File.Open("out/created.txt", File.OUT).getName());
    attempt("File.Open OUT link", @() File.Open("out_file", File.OUT).getName());
    attempt("File.Open APPEND", @() File.Open("out/victim.txt", File.APPEND).getName());
    attempt("File.Open relative link", @() File.Open("out_rel/secret.txt").readString(6));
    attempt("File.Open root link", @() File.Open("root_link/etc/hostname").getName());
    attempt("DoesFileExist", @() DoesFileExist("out/secret.txt"));
    attempt("IsRegularFile", @() IsRegularFile("out_file"));
    attempt("IsDirectory", @() IsDirectory("out"));
    attempt("GetFileModTime", @() GetFileModTime("out_file"));
    attempt("CreateDirectory", @() CreateDirectory("out/made"));
    attempt("RemoveFile", @() RemoveFile("out/victim.txt"));
    attempt("RenameFile from outside", @() RenameFile("out/victim.txt", "stolen.txt"));
    attempt("RenameFile to outside", @() RenameFile("mine.txt", "out/planted.txt"));
    attempt("GetFileList", @() GetFileList("out").len());
    attempt("GetFileList root link", @() GetFileList("root_link").len());
    attempt("Canvas.Load", @() Canvas.Load("out/image.png").width);
    attempt("Canvas.save", @() Canvas(1, 1).save("out/shot.png"));
    attempt("Canvas.save link", @() Canvas(1, 1).save("out_file"));
    OpenWindow(64, 64, false);
    attempt("Texture.Load", @() Texture.Load("out/image.png").width);
    attempt("Sound.Load", @() Sound.Load("out/sound.wav").tostring().len() > 0);
    attempt("SoundEffect.Load", @() SoundEffect.Load("out/sound.wav").tostring().len() > 0);
    attempt("RequireScript", @() RequireScript("out/lib"));
    attempt("EvaluateScript", @() EvaluateScript("out/lib.nut"));
    attempt("DumpObject", @() DumpObject([1], File.Open("out/dump.dat", File.OUT)));
    attempt("LoadObject", @() LoadObject(File.Open("out/dump.dat")));
    // links that stay inside the game
    attempt("inside read", @() File.Open("in_dir/inner.txt").readString(5));
    attempt("inside file", @() File.Open("in_file").readString(4));
    attempt("inside list", @() GetFileList("in_dir").len());
    attempt("inside image", @() Canvas.Load("in_dir/image.png").width);
    attempt("inside save", @() Canvas(2, 1).save("in_dir/saved.png"));
    attempt("inside saved", @() Canvas.Load("inner/saved.png").width);
    attempt("inside texture", @() Texture.Load("in_dir/image.png").height);
    attempt("inside sound", @() SoundEffect.Load("in_dir/sound.wav").tostring().len() > 0);
    attempt("inside require", @() RequireScript("in_dir/lib"));
    // removing and renaming a link acts on the link
    attempt("remove link", @() RemoveFile("out_file"));
    attempt("link removed", @() DoesFileExist("out_file"));
    attempt("rename link", @() RenameFile("out", "out_moved"));
    attempt("link renamed", function() {
        local names = GetFileList("");
        return (names.find("out") != null) + " " + (names.find("out_moved") != null);
    });
    print("end");
}
)";

// The lines stand in the order in which kAttempts prints them, so a new attempt needs its line at
// the same place. Refused queries answer false or -1, the other refused calls raise an error.
// "inside list" is 4 for inner.txt, image.png, sound.wav and lib.nut, because saved.png is written
// only afterwards. "inside lib" is printed by the required script itself, before the line of its
// attempt. The links are removed and renamed last, since the earlier attempts go through them.
const char* kExpected =
    "File.Open IN -> error Could not open file 'out/secret.txt'\n"
    "File.Open IN link -> error Could not open file 'out_file'\n"
    "File.Open OUT -> error Could not open file 'out/created.txt'\n"
    "File.Open OUT link -> error Could not open file 'out_file'\n"
    "File.Open APPEND -> error Could not open file 'out/victim.txt'\n"
    "File.Open relative link -> error Could not open file 'out_rel/secret.txt'\n"
    "File.Open root link -> error Could not open file 'root_link/etc/hostname'\n"
    "DoesFileExist -> false\n"
    "IsRegularFile -> false\n"
    "IsDirectory -> false\n"
    "GetFileModTime -> -1\n"
    "CreateDirectory -> error Could not create directory\n"
    "RemoveFile -> error Could not remove file or directory\n"
    "RenameFile from outside -> error Could not rename file or directory\n"
    "RenameFile to outside -> error Could not rename file or directory\n"
    "GetFileList -> error Could not get file list\n"
    "GetFileList root link -> error Could not get file list\n"
    "Canvas.Load -> error Could not open file\n"
    "Canvas.save -> error Could not open file\n"
    "Canvas.save link -> error Could not open file\n"
    "Texture.Load -> error Could not open file\n"
    "Sound.Load -> error Could not open file\n"
    "SoundEffect.Load -> error Could not open file\n"
    "RequireScript -> error Could not evaluate script '/data/out/lib'\n"
    "EvaluateScript -> error Could not evaluate script '/data/out/lib.nut'\n"
    "DumpObject -> error Could not open file 'out/dump.dat'\n"
    "LoadObject -> error Could not open file 'out/dump.dat'\n"
    "inside read -> inner\n"
    "inside file -> mine\n"
    "inside list -> 4\n"
    "inside image -> 3\n"
    "inside save -> done\n"
    "inside saved -> 2\n"
    "inside texture -> 2\n"
    "inside sound -> true\n"
    "inside lib\n"
    "inside require -> done\n"
    "remove link -> done\n"
    "link removed -> false\n"
    "rename link -> done\n"
    "link renamed -> false true\n"
    "end\n";

// Everything outside is a real file with usable content, so an attempt that got through a link
// would succeed and show a different line. A missing or broken target could fail by itself and
// look like a refusal.
TEST(SandboxLinks, EveryFileFunctionLoaderAndSaverStaysInsideTheGame) {
    RequireDisplay();
    EngineGame game;
    TempDir outside;
    // The expected width 3 of "inside image" and height 2 of "inside texture" come from this
    // picture.
    const std::string image = ReadFile(ORVANE_TEST_IMAGE);  // a 3 x 2 PNG
    const std::string sound = ReadFile(ORVANE_TEST_SOUND);
    // With empty contents the loads inside the game would fail for a reason that has nothing to do
    // with links.
    ASSERT_FALSE(image.empty());
    ASSERT_FALSE(sound.empty());
    outside.writeFile("secret.txt", "secret");
    outside.writeFile("victim.txt", "victim");
    outside.writeFile("image.png", image);
    outside.writeFile("sound.wav", sound);
    // If RequireScript or EvaluateScript ran this script, "escaped" would turn up in the output
    // and break the comparison with kExpected.
    outside.writeFile("lib.nut", "print(\"escaped\");");
    // The length has to be given because the data contains zero bytes: built from the literal
    // alone, the string would end at the first of them and keep 5 bytes instead of 8.
    outside.writeFile("dump.dat", std::string("\xED\xBA\x14\xD2\x01\0\0\0", 8));  // the integer 1
    game.writeFile("data/game.nut", kAttempts);
    // The file is the source of the refused rename to out/planted.txt and also the target of
    // in_file. "inside file" reads it after that rename, so it shows as well that the file is
    // still in its place.
    game.writeFile("data/mine.txt", "mine");
    game.writeFile("data/inner/inner.txt", "inner");
    game.writeFile("data/inner/image.png", image);
    game.writeFile("data/inner/sound.wav", sound);
    game.writeFile("data/inner/lib.nut", "print(\"inside lib\");");
    // The outside directory is linked in several ways: here by its absolute path, so that the link
    // is a directory on the way to the file.
    Link(outside.path(), game.at("data/out"));
    // The same directory by a relative target, computed from data because that is where the link
    // lies.
    Link(fs::relative(outside.path(), game.at("data")).string(), game.at("data/out_rel"));
    // Here the link is the last part of the path, the file itself, which covers opening, saving to
    // and removing a link directly.
    Link(outside.at("secret.txt"), game.at("data/out_file"));
    // Through this link root_link/etc/hostname means /etc/hostname, a path without any ".." in it.
    Link("/", game.at("data/root_link"));
    Link("inner", game.at("data/in_dir"));
    Link("mine.txt", game.at("data/in_file"));
    // Taken after the last outside file is written and before the engine starts, so that any
    // difference later comes from the run.
    const std::string before = StateOf(outside.path());

    const RunResult run = game.run();
    EXPECT_TRUE(run.exitedCleanly()) << run.stderrText;
    EXPECT_EQ(run.output, kExpected) << run.log;
    // The messages alone are not enough: a call could create or empty a file outside and report an
    // error afterwards.
    EXPECT_EQ(StateOf(outside.path()), before) << "the run changed files outside the game";
    EXPECT_TRUE(IsLink(game.at("data/out_moved")));  // the link moved, not the directory
    // The file would exist if the rename from out/victim.txt had gone through.
    EXPECT_FALSE(game.exists("data/stolen.txt"));
}

// engine.log (start directory) and output.txt (game directory) as links, to an existing file
// and to one that does not exist yet: each becomes a file of its own.
TEST(SandboxLinks, EngineLogAndOutputThatAreLinksAreReplacedNotWrittenThrough) {
    struct Case {
        const char* name;
        // When false, the outside directory starts without any entry, so a file created through
        // the dangling link shows up as a new line in its state.
        bool targetExists;
    };
    for (const Case c : {Case{"existing", true}, Case{"dangling", false}}) {
        SCOPED_TRACE(c.name);
        EngineGame game;
        TempDir outside;
        if (c.targetExists) {
            outside.writeFile("log.txt", "keep");
            outside.writeFile("output.txt", "keep");
        }
        game.writeFile("data/game.nut", "function main() { print(\"hello\"); }");
        Link(outside.at("log.txt"), game.at("engine.log"));
        Link(outside.at("output.txt"), game.at("data/output.txt"));
        const std::string before = StateOf(outside.path());

        const RunResult run = game.run();
        EXPECT_TRUE(run.exitedCleanly());
        // In the "existing" case this catches a changed "keep", in the "dangling" case a newly
        // created target.
        EXPECT_EQ(StateOf(outside.path()), before);
        // IsLink is false for a missing path too; the checks of the output and the log lines below
        // show that the files were really made.
        EXPECT_FALSE(IsLink(game.at("engine.log")));
        EXPECT_FALSE(IsLink(game.at("data/output.txt")));
        EXPECT_EQ(run.output, "hello\n");
        const std::vector<std::string> lines = run.logLines();
        // front() and back() must not be called on an empty vector, so the test stops here if
        // there is no log.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Info   : Orvane Engine 2.0.0");
        EXPECT_EQ(lines.back(), "Info   : Run game");
    }
}

// The main script found through a link: inside the game it runs, outside it is not found.
TEST(SandboxLinks, AMainScriptThatIsALinkRunsOnlyWhenItStaysInside) {
    struct Case {
        const char* name;
        bool inside;
        const char* output;
        // A main script that leads outside is reported just like one that does not exist.
        const char* lastLogLine;
    };
    const Case cases[] = {
        {"inside", true, "real\n", "Info   : Run game"},
        {"outside", false, "", "Error  : Main script 'game' not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineGame game;
        TempDir outside;
        const char* script = "function main() { print(\"real\"); }";
        // It prints another word than real.nut, so the output tells which of the two scripts ran.
        outside.writeFile("game.nut", "function main() { print(\"escaped\"); }");
        game.writeFile("data/real.nut", script);
        // "real.nut" is resolved beside the link, in data; the other target is a path in the
        // outside directory.
        Link(c.inside ? "real.nut" : outside.at("game.nut"), game.at("data/game.nut"));
        const RunResult run = game.run();
        // Expected in both cases: a main script that is not found is an Error line in the log, not
        // a failing exit.
        EXPECT_TRUE(run.exitedCleanly());
        EXPECT_EQ(run.output, c.output);
        const std::vector<std::string> lines = run.logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), c.lastLogLine);
    }
}

}  // namespace
