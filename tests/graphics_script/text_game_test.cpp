// Script class Font and DrawText end to end: the text games under text_games/ run by
// build/bin/engine in a real window, with font files of the DejaVu family put into the game's
// data and common directories.
#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include "engine_runner.h"
#include "game_folders.h"

namespace fs = std::filesystem;
using testing_support::EngineGame;
using testing_support::GameFolderNames;
using testing_support::InstallGameFolder;
using testing_support::ReadFile;
using testing_support::RunGameFolder;

namespace {

const fs::path kGames = ORVANE_TEXT_GAMES;
const fs::path kFontDir = ORVANE_FONT_DIR;

class TextGame : public testing::TestWithParam<std::string> {};

TEST_P(TextGame, RunsAsExpected) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no display: run under xvfb-run";
    const fs::path folder = kGames / GetParam();
    EngineGame game;
    InstallGameFolder(game, folder, ORVANE_CHECK_HARNESS);
    game.writeFile("data/fonts/DejaVuSans.ttf", ReadFile((kFontDir / "DejaVuSans.ttf").string()));
    game.writeFile("common/fonts/DejaVuSerif.ttf", ReadFile((kFontDir / "DejaVuSerif.ttf").string()));
    RunGameFolder(game, folder);
}

INSTANTIATE_TEST_SUITE_P(Games, TextGame, testing::ValuesIn(GameFolderNames(kGames)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

}  // namespace
