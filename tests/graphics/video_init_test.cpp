/*
 * Makes SDL's video start fail by naming a driver that does not exist, then checks the log line
 * and the state left behind.
 */
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "graphics/video.h"
#include "temp_dir.h"

namespace {

TEST(InitVideo, FailureIsLoggedWithSdlsReason) {
    testing_support::TempDir dir;
    ::setenv("SDL_VIDEODRIVER", "no_such_driver", 1);
    std::string text;
    {
        // The inner scope destroys the log before its file is read back.
        Log log;
        log.open(dir.at("engine.log"));
        EXPECT_FALSE(InitVideo(&log));
    }
    ::unsetenv("SDL_VIDEODRIVER");
    text = testing_support::ReadFile(dir.at("engine.log"));
    const std::string prefix = "Error  : Failed initializing SDL: ";
    // Leaves room for at least one character of reason before the newline.
    ASSERT_GT(text.size(), prefix.size() + 1) << text;
    EXPECT_EQ(prefix, text.substr(0, prefix.size()));
    EXPECT_EQ('\n', text.back());
    EXPECT_FALSE(IsVideoStateValid());
    ShutdownVideo();  // harmless without a start
    EXPECT_EQ(0, g_video.windowWidth);
}

}  // namespace
