// The script classes Rect and Vec2 end to end: the check games under games/ run by
// build/bin/engine (headless: SDL's dummy video driver).
#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include "engine_runner.h"
#include "game_folders.h"

namespace {

namespace fs = std::filesystem;
using testing_support::EngineGame;

const fs::path kGames = ORVANE_GEOMETRY_GAMES;

class GeometryGame : public testing::TestWithParam<std::string> {};

TEST_P(GeometryGame, RunsAsExpected) {
    const fs::path folder = kGames / GetParam();
    EngineGame game;
    testing_support::InstallGameFolder(game, folder, ORVANE_CHECK_HARNESS);
    testing_support::RunGameFolder(game, folder, {"SDL_VIDEODRIVER=dummy"});
}

INSTANTIATE_TEST_SUITE_P(Games, GeometryGame,
                         testing::ValuesIn(testing_support::GameFolderNames(kGames)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
