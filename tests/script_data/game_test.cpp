// End-to-end runs of build/bin/engine on the games under games/: each folder is a game
// directory holding checks.nut (run after the shared check harness; it must end with
// "done N checks, 0 failed" and print no FAIL line) and any files the checks use.
#include <gtest/gtest.h>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>
#include "engine_runner.h"
#include "game_folders.h"
#include "zlib_zeros.h"

namespace fs = std::filesystem;
using testing_support::EngineGame;
using testing_support::GameFolderNames;
using testing_support::InstallGameFolder;
using testing_support::RunGameFolder;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;

namespace {

const fs::path kGames = ORVANE_DATA_GAMES;

RunResult RunGame(const EngineGame& game, const std::vector<std::string>& args = {}) {
    RunOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy"};
    return game.run(args, options);
}

class DataGame : public testing::TestWithParam<std::string> {};

TEST_P(DataGame, PassesItsChecks) {
    EngineGame game;
    InstallGameFolder(game, kGames / GetParam(), ORVANE_CHECK_HARNESS);
    RunGameFolder(game, kGames / GetParam(), {"SDL_VIDEODRIVER=dummy"});
}

INSTANTIATE_TEST_SUITE_P(Games, DataGame, testing::ValuesIn(GameFolderNames(kGames)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

std::string U32(uint32_t v) {
    return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
}

// A .nutc main script is read as one value of the object format; anything but a closure
// is refused with the bytecode line.
TEST(PrecompiledMainScript, ValueThatIsNoClosureIsRefused) {
    const std::string kTable = U32(0x88218321) + U32(0);
    const std::string kCases[] = {kTable, "not the object format", "", U32(0x5908B2F8) + "junk"};
    for (const std::string& content : kCases) {
        EngineGame game;
        game.writeFile("data/game.nutc", content);
        RunResult run = RunGame(game);
        EXPECT_TRUE(run.exitedCleanly());
        EXPECT_NE(run.log.find("Error  : Error loading main script 'game' as bytecode"),
                  std::string::npos)
            << run.log;
    }
}

TEST(PrecompiledMainScript, SourceWinsWhenBothExist) {
    EngineGame game;
    game.writeFile("data/game.nutc", U32(0x88218321) + U32(0));
    game.writeFile("data/game.nut", "function main() { print(\"source\"); }");
    RunResult run = RunGame(game);
    EXPECT_EQ(run.output, "source\n") << run.log;
}

// A closure written by DumpObject runs as the main script. Needs closure serialisation in
// the VM; skipped while the VM cannot write closures.
TEST(PrecompiledMainScript, DumpedClosureRunsAsMainScript) {
    EngineGame writer;
    writer.writeFile("data/game.nut",
                     "function main() {\n"
                     "  local code = CompileString(\"function main(a) { print(\\\"nutc \\\" + a); }\");\n"
                     "  local f = File.Open(\"out.nutc\", File.OUT);\n"
                     "  try { DumpObject(code, f); print(\"dumped\"); } catch (e) { print(e); }\n"
                     "  f.close();\n"
                     "}\n");
    RunResult dumped = RunGame(writer);
    if (dumped.output != "dumped\n") GTEST_SKIP() << "the VM does not serialise closures yet: " << dumped.output;
    EngineGame game;
    game.writeFile("data/game.nutc", ReadFile(writer.at("data/out.nutc")));
    RunResult run = RunGame(game, {"-arg", "ok"});
    EXPECT_EQ(run.output, "nutc ok\n") << run.log;
}

// A script file that names a directory, or that cannot be read, cannot be evaluated.
TEST(ScriptFiles, UnreadableFileCannotBeEvaluated) {
    EngineGame game;
    game.writeFile("data/locked.nut", "print(\"ran\");");
    fs::permissions(game.at("data/locked.nut"), fs::perms::none);
    game.writeFile("data/game.nut",
                   "function main() {\n"
                   "  try { EvaluateScript(\"locked.nut\"); } catch (e) { print(e); }\n"
                   "  try { RequireScript(\"locked\"); } catch (e) { print(e); }\n"
                   "}\n");
    RunOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy"};
    options.unprivileged = true;
    fs::permissions(game.startDir(), fs::perms::all, fs::perm_options::add);
    fs::permissions(game.at("data"), fs::perms::all, fs::perm_options::add);
    RunResult run = game.run({}, options);
    EXPECT_EQ(run.output,
              "Error in '/data/game.nut' in line 2 while executing EvaluateScript: Could not "
              "evaluate script '/data/locked.nut'\n"
              "Error in '/data/game.nut' in line 3 while executing RequireScript: Could not "
              "evaluate script '/data/locked'\n")
        << run.log << run.stderrText;
}

// 2 GiB of zeros in 2 MB decompressed with the largest chunk: the second chunk would take
// the output past the blob limit (and its size past 32 bits). The script catches the error
// and the object is usable again.
TEST(ZStreamLimit, DecompressionBombIsACatchableError) {
    EngineGame game;
    const std::vector<uint8_t> zeros = testing_support::ZlibOfZeros(int64_t(1) << 31);
    game.writeFile("data/zeros.z", std::string(zeros.begin(), zeros.end()));
    game.writeFile("data/game.nut",
                   "function main() {\n"
                   "  local f = File.Open(\"zeros.z\");\n"
                   "  f.seek(0, Stream.END);\n"
                   "  local size = f.tell();\n"
                   "  f.seek(0);\n"
                   "  local data = f.read(size);\n"
                   "  local z = ZStream();\n"
                   "  z.setBufferSize(1 << 30);\n"
                   "  try { z.decompress(data); print(\"decompressed\"); } catch (e) { print(e); }\n"
                   "  print(z.finish().getSize());\n"
                   "  z.setBufferSize(512);\n"
                   "  local packed = z.compress(Blob.FromString(\"again\"));\n"
                   "  packed.append(z.finish());\n"
                   "  local text = z.decompress(packed);\n"
                   "  text.append(z.finish());\n"
                   "  print(text.toString());\n"
                   "}\n");
    RunResult run = RunGame(game);
    EXPECT_TRUE(run.exitedCleanly()) << run.log << run.stderrText;
    EXPECT_EQ(run.output,
              "Error in '/data/game.nut' in line 9 while executing ZStream.decompress: Error "
              "decompressing\n0\nagain\n")
        << run.log;
}

}  // namespace
