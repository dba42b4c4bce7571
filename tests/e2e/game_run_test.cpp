// What a running game sees of the start-up: the three file trees, the guarded game run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace {

using testing_support::EngineGame;
using testing_support::RunOptions;
using testing_support::RunResult;

// main prints the virtual name and first five bytes of each file named by an -arg, or "refused".
const char* kReadFiles = R"(
function main(...) {
    foreach (name in vargv) {
        try {
            local f = File.Open(name);
            print(name + " -> " + f.getName() + ": " + f.readString(5));
        } catch (e) {
            print(name + " refused");
        }
    }
}
)";

// Each test file starts with its own five bytes (data!, commo, defco, outsi), so the printed text
// shows which directory a name was resolved in, not just that some file opened.
class GameRun : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no engine is started
        // without a display.
        ASSERT_TRUE(display && *display) << "these tests open a window: run them under xvfb-run";
        game.writeFile("data/game.nut", kReadFiles);
        game.writeFile("data/in-data.txt", "data!");
        // The configuration selects shared/, while the default common/ exists as well with a
        // different file. That lets a test tell the two directories apart.
        game.writeFile("engine.cfg", "[Engine]\nCommonPath=shared\n");
        game.writeFile("shared/in-common.txt", "commo");
        game.writeFile("common/in-default.txt", "defco");
        outside.writeFile("outside.txt", "outsi");
    }

    // Puts the options first, then one -arg pair per name; main receives the names in that order
    // and prints one line for each. The script catches a refused open itself, so even refusals
    // must leave no "Error" in the log.
    std::string readAll(const std::vector<std::string>& names, const std::vector<std::string>& options = {}) {
        std::vector<std::string> args = options;
        for (const std::string& n : names) {
            args.push_back("-arg");
            args.push_back(n);
        }
        const RunResult run = game.run(args);
        EXPECT_TRUE(run.exitedCleanly());
        EXPECT_EQ(run.log.find("Error"), std::string::npos) << run.log;
        return run.output;
    }

    EngineGame game;
    testing_support::TempDir outside;
};

TEST_F(GameRun, ScriptsReachTheThreeTrees) {
    EXPECT_EQ(readAll({"in-data.txt", "/data/in-data.txt", "/common/in-common.txt", "/engine/engine.cfg"}),
              "in-data.txt -> /data/in-data.txt: data!\n"
              "/data/in-data.txt -> /data/in-data.txt: data!\n"
              "/common/in-common.txt -> /common/in-common.txt: commo\n"
              "/engine/engine.cfg -> /engine/engine.cfg: [Engi\n");
}

TEST_F(GameRun, CommonOptionOverridesTheConfiguration) {
    // in-default.txt exists only under common/, so reading it shows that the option replaced the
    // configured shared/.
    EXPECT_EQ(readAll({"/common/in-default.txt"}, {"-common", "common"}),
              "/common/in-default.txt -> /common/in-default.txt: defco\n");
    EXPECT_EQ(readAll({"/common/in-default.txt"}, {"-common", ""}),  // empty: the default directory
              "/common/in-default.txt -> /common/in-default.txt: defco\n");
    EXPECT_EQ(readAll({"/common/in-common.txt"}, {"-common", game.at("shared")}),  // absolute
              "/common/in-common.txt -> /common/in-common.txt: commo\n");
}

TEST_F(GameRun, HostilePathsAreRefused) {
    // The first two names and the path of outside.txt lead to files that exist on disk, so their
    // refusal comes from the form of the name and not from a missing file.
    EXPECT_EQ(readAll({"../engine.cfg", "/data/../engine.cfg", "/engine/../start/engine.cfg",
                       outside.at("outside.txt"), "~/x", ".hidden", "C:/x", "\\engine.cfg"}),
              "../engine.cfg refused\n/data/../engine.cfg refused\n/engine/../start/engine.cfg refused\n" +
                  outside.at("outside.txt") + " refused\n~/x refused\n.hidden refused\nC:/x refused\n"
                  "\\engine.cfg refused\n");
}

TEST_F(GameRun, OutOfMemoryEndsTheRunWithTheDriversLine) {
    // The missing "after" shows that the script is abandoned at the two-billion-byte request,
    // while the text printed earlier is kept and the process still exits cleanly.
    game.writeFile("data/game.nut", "function main() { print(\"before\"); local b = Blob(2000000000); print(\"after\"); }");
    const RunResult run = game.run();
    EXPECT_TRUE(run.exitedCleanly());
    EXPECT_EQ(run.output, "before\n");
    const auto lines = run.logLines();
    ASSERT_GE(lines.size(), 2u) << run.log;
    EXPECT_EQ(lines[lines.size() - 2], "Info   : Run game");
    EXPECT_EQ(lines.back(), "Error  : Exception caught: Out of memory");
}

}  // namespace
