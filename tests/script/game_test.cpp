// End-to-end runs of build/bin/engine on the small games under games/.
//
// Each folder is a game directory. Either it holds game.nut (with any other files) and the
// expectations below, or it holds checks.nut, which is run after harness.nut and must end
// with "done N checks, 0 failed" and print no FAIL line.
//   expected_output.txt  output.txt must be exactly this
//   expected_log.txt     each line must start a line of engine.log, in this order
//   args.txt             one command-line argument per line
//   env.txt              one NAME=value per line for the engine's environment
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "engine_runner.h"
#include "game_folders.h"

namespace fs = std::filesystem;
using testing_support::EngineGame;
using testing_support::GameFolderNames;
using testing_support::InstallGameFolder;
using testing_support::RunGameFolder;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;

namespace {

const fs::path kGames = ORVANE_SCRIPT_GAMES;
const char* const kHeadlessVideo = "SDL_VIDEODRIVER=dummy";

// Games run headless unless they open a window themselves.
RunResult RunGame(const EngineGame& game, const std::vector<std::string>& args,
                  std::vector<std::string> env = {}) {
    RunOptions options;
    env.push_back(kHeadlessVideo);
    options.env = env;
    return game.run(args, options);
}

class GameFolder : public testing::TestWithParam<std::string> {};

TEST_P(GameFolder, RunsAsExpected) {
    const fs::path folder = kGames / GetParam();
    EngineGame game;
    InstallGameFolder(game, folder, (kGames.parent_path() / "harness.nut").string());
    RunGameFolder(game, folder, {kHeadlessVideo});
}

INSTANTIATE_TEST_SUITE_P(Games, GameFolder, testing::ValuesIn(GameFolderNames(kGames)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// The cases below need files a source folder cannot hold well.

TEST(MainScript, SourceEndsAtAZeroByte) {
    EngineGame game;
    game.writeFile("data/game.nut",
                   std::string("function main() { print(\"before\"); }\n") +
                       std::string(1, '\0') + "this is not squirrel (");
    RunResult run = RunGame(game, {});
    EXPECT_EQ(run.output, "before\n") << run.log;
}

TEST(MainScript, TenMegabytePrintIsWrittenWhole) {
    EngineGame game;
    game.writeFile("data/game.nut",
                   "function main() {\n"
                   "  local s = \"0123456789\";\n"
                   "  for (local i = 0; i < 20; i++) s += s;\n"  // 10 * 2^20 bytes
                   "  print(s);\n"
                   "  print(\"end\");\n"
                   "}\n");
    RunResult run = RunGame(game, {});
    ASSERT_EQ(run.output.size(), size_t(10) * 1024 * 1024 + 1 + 4) << run.log;
    EXPECT_EQ(run.output.compare(0, 20, "01234567890123456789"), 0);
    EXPECT_EQ(run.output.substr(run.output.size() - 5), "\nend\n");
}

TEST(MainScript, ErrorMessageLongerThanTheFirstBufferIsRaisedWhole) {
    EngineGame game;
    std::string name(3000, 'n');
    game.writeFile("data/game.nut",
                   "function main() {\n"
                   "  try { File.Open(\"" + name + "/x\"); } catch (e) { print(e); }\n"
                   "}\n");
    RunResult run = RunGame(game, {});
    EXPECT_EQ(run.output, "Error in '/data/game.nut' in line 2 while executing File.Open: "
                          "Could not open file '" + name + "/x'\n")
        << run.log;
}

TEST(MainScript, ScriptFilesStayInsideTheThreeDirectories) {
    EngineGame game;
    game.writeFile("secret.txt", "outside");  // the start directory is /engine: reachable
    game.writeFile("data/game.nut",
                   "function tryOpen(name, mode) {\n"
                   "  try { File.Open(name, mode); print(\"opened \" + name); }\n"
                   "  catch (e) { print(\"refused \" + name); }\n"
                   "}\n"
                   "function main() {\n"
                   "  local names = [\"../secret.txt\", \"/tmp/x\", \"~/x\", \"C:/x\", \"./x\",\n"
                   "                \"\\\\x\", \"/data/../secret.txt\", \"/datax/../../s\"];\n"
                   "  foreach (n in names)\n"
                   "    tryOpen(n, File.OUT);\n"
                   "  tryOpen(\"/engine/secret.txt\", File.IN);\n"
                   "}\n");
    RunResult run = RunGame(game, {});
    EXPECT_EQ(run.output,
              "refused ../secret.txt\nrefused /tmp/x\nrefused ~/x\nrefused C:/x\nrefused ./x\n"
              "refused \\x\nrefused /data/../secret.txt\nrefused /datax/../../s\n"
              "opened /engine/secret.txt\n")
        << run.log;
    EXPECT_EQ(ReadFile(game.at("secret.txt")), "outside");
}

}  // namespace
