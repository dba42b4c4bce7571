// A downloaded game may hold symbolic links anywhere (tar and zip keep them). engine.log and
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

void Link(const std::string& target, const std::string& at) {
    ASSERT_EQ(symlink(target.c_str(), at.c_str()), 0) << at;
}

bool IsLink(const std::string& path) {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status(path, error));
}

// Names and contents of everything in dir, to show that a run left it as it was.
std::string StateOf(const std::string& dir) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        std::string line = fs::relative(entry.path(), dir).string();
        if (entry.is_regular_file()) line += " = " + ReadFile(entry.path().string());
        lines.push_back(line);
    }
    std::sort(lines.begin(), lines.end());
    std::string state;
    for (const std::string& line : lines) state += line + "\n";
    return state;
}

// engine.log (start directory) and output.txt (game directory) as links, to an existing file
// and to one that does not exist yet: each becomes a file of its own.
TEST(SandboxLinks, EngineLogAndOutputThatAreLinksAreReplacedNotWrittenThrough) {
    struct Case {
        const char* name;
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
        EXPECT_EQ(StateOf(outside.path()), before);
        EXPECT_FALSE(IsLink(game.at("engine.log")));
        EXPECT_FALSE(IsLink(game.at("data/output.txt")));
        EXPECT_EQ(run.output, "hello\n");
        const std::vector<std::string> lines = run.logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), "Info   : Orvane Engine 2.0.0");
        EXPECT_EQ(lines.back(), "Info   : Run game");
    }
}

}  // namespace
