// End-to-end runs of build/bin/engine on the input games under games/, each with a real
// window (run under xvfb-run). Each folder is a game directory run as the shared game
// folders are (tests/support/game_folders.h).
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "engine_runner.h"
#include "game_folders.h"

namespace fs = std::filesystem;

namespace {

const fs::path kGames = ORVANE_INPUT_GAMES;

class InputGame : public testing::TestWithParam<std::string> {};

TEST_P(InputGame, RunsAsExpected) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display: run under xvfb-run";
    const fs::path folder = kGames / GetParam();
    testing_support::EngineGame game;
    testing_support::InstallGameFolder(game, folder, ORVANE_CHECK_HARNESS);
    testing_support::RunGameFolder(game, folder);
}

INSTANTIATE_TEST_SUITE_P(Games, InputGame,
                         testing::ValuesIn(testing_support::GameFolderNames(kGames)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
