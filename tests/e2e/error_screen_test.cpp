// The error screen: a game that fails with its window open, run with the screen turned on,
// shows the error in the window (captured from the X server and checked for its text) and
// ends only when someone presses a key or a mouse button (real input through xdotool).
#include <gtest/gtest.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine_runner.h"

namespace {

using testing_support::EngineGame;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::WaitUntil;

// The error screen's background (driver/error_screen.cpp).
constexpr unsigned long kBackground = 0x1C1F26;

const char* const kFailingGame =
    "function draw() {\n"
    "    DrawImag(1, 2);\n"
    "}\n"
    "function main() {\n"
    "    OpenWindow(320, 240, false);\n"
    "    ShowFrame();\n"
    "    draw();\n"
    "}\n";

// The same error, raised while Space is held down.
const char* const kHeldKeyGame =
    "function draw() {\n"
    "    DrawImag(1, 2);\n"
    "}\n"
    "function main() {\n"
    "    OpenWindow(320, 240, false);\n"
    "    while (!IsKeyDown(KEY_SPACE)) { UpdateInput(); ShowFrame(); Sleep(1); }\n"
    "    draw();\n"
    "}\n";

// The same error, raised after the game has left every piece of drawing state set: a frame
// size, a render target, a transform, a blend mode and a tiny scissor box.
const char* const kDrawingStateGame =
    "function draw() {\n"
    "    DrawImag(1, 2);\n"
    "}\n"
    "function main() {\n"
    "    OpenWindow(320, 240, false); SetFrameSize(160, 120); ShowFrame(); local t = Texture(Canvas(8, 8));\n"
    "    SetRenderTarget(t); Translate(5000, 5000); Scale(0.01); SetBlendMode(BLEND_MULTIPLY); SetFrameScissor(Rect(0, 0, 1, 1));\n"
    "    draw();\n"
    "}\n";

const std::vector<std::string> kErrorLines = {
    "Error  : Error calling 'main' in main script 'game': Unhandled exception: the index 'DrawImag' does "
    "not exist",
    "Error  :   at draw (/data/game.nut:2)",
    "Error  :   at main (/data/game.nut:7)",
};

std::string Capture(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

bool Xdotool(const std::string& arguments) {
    return std::system(("xdotool " + arguments + " > /dev/null 2>&1").c_str()) == 0;
}

// What the window shows now, as counts of its pixels.
struct WindowPixels {
    long total = 0;
    long background = 0;  // the error screen's own colour
    long bright = 0;      // text
};

WindowPixels Look(Display* display, Window window) {
    WindowPixels pixels;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes)) return pixels;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (!image) return pixels;
    for (int y = 0; y < image->height; ++y) {
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y) & 0xFFFFFF;
            ++pixels.total;
            if (p == kBackground) ++pixels.background;
            if (((p >> 16) & 255) > 0xC0 && ((p >> 8) & 255) > 0xC0 && (p & 255) > 0xC0) ++pixels.bright;
        }
    }
    XDestroyImage(image);
    return pixels;
}

std::vector<std::string> ErrorLines(const RunResult& run) {
    std::vector<std::string> errors;
    for (const std::string& line : run.logLines())
        if (line.rfind("Error  : ", 0) == 0) errors.push_back(line);
    return errors;
}

class ErrorScreen : public ::testing::Test {
protected:
    void SetUp() override {
        const char* name = std::getenv("DISPLAY");
        if (!name || !*name) GTEST_SKIP() << "no display: run under xvfb-run";
        if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
    }
    void TearDown() override {
        if (display_) XCloseDisplay(display_);
    }
    Display* display_ = nullptr;
};

TEST_F(ErrorScreen, ShowsTheErrorUntilAKeyOrAButtonIsPressed) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* config;   // engine.cfg, or null
        const char* game;
        const char* fail;     // the xdotool action that makes the game fail, or null
        const char* dismiss;  // the xdotool action, after the window has the focus
    } cases[] = {
        {"-errorscreen, a key", {"-errorscreen"}, nullptr, kFailingGame, nullptr, "key space"},
        {"engine.cfg, a mouse button", {}, "[Engine]\nErrorScreen = 1\n", kFailingGame, nullptr,
         "mousemove --window %1 40 40 click 1"},
        // The held key's repeats do not count; pressing it again does.
        {"a key held as the game fails, pressed again", {"-errorscreen"}, nullptr, kHeldKeyGame, "keydown space",
         "keyup space key space"},
        // What the game left set goes before the screen is drawn (a frame size stays).
        {"drawing state left behind", {"-errorscreen"}, nullptr, kDrawingStateGame, nullptr, "key space"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineGame game;
        game.writeFile("data/game.nut", c.game);
        if (c.config) game.writeFile("engine.cfg", c.config);
        auto engine = game.start(c.args, RunOptions{});
        const std::string window = Capture("timeout 60 xdotool search --sync --onlyvisible --pid " +
                                           std::to_string(engine->pid()) + " | head -n 1");
        ASSERT_FALSE(window.empty()) << "no window appeared";
        const Window id = std::strtoul(window.c_str(), nullptr, 10);
        if (c.fail) {
            ASSERT_TRUE(Xdotool("windowfocus --sync " + window + " " + c.fail));
        }

        // The screen is up once the window is mostly its background, with text on it.
        WindowPixels seen;
        ASSERT_TRUE(WaitUntil([&] {
            seen = Look(display_, id);
            return seen.total > 0 && seen.background > seen.total / 2 && seen.bright > 100;
        })) << "pixels " << seen.total << ", background " << seen.background << ", bright " << seen.bright;
        EXPECT_FALSE(engine->ended()) << "the engine did not wait";

        std::string dismiss = c.dismiss;
        if (const size_t at = dismiss.find("%1"); at != std::string::npos) dismiss.replace(at, 2, window);
        // Pressed again (a press can land before the window has the focus) until the engine
        // ends; a press after that fails harmlessly.
        for (int attempt = 0; attempt < 5 && !engine->ended(); ++attempt) {
            Xdotool("windowfocus --sync " + window + " " + dismiss);
            WaitUntil([&] { return engine->ended(); }, 5);
        }
        const bool ended = WaitUntil([&] { return engine->ended(); });
        const RunResult run = engine->wait();
        EXPECT_TRUE(ended) << "the screen did not close";
        EXPECT_TRUE(run.exitedCleanly());
        EXPECT_EQ(ErrorLines(run), kErrorLines) << run.log;
    }
}

TEST_F(ErrorScreen, IsOffByDefault) {
    EngineGame game;
    game.writeFile("data/game.nut", kFailingGame);
    const RunResult run = game.run();  // would time out waiting for a key
    EXPECT_TRUE(run.exitedCleanly());
    EXPECT_EQ(ErrorLines(run), kErrorLines) << run.log;
}

}  // namespace
