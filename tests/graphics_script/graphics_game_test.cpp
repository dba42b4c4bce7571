// End-to-end runs of build/bin/engine on the graphics games under games/, with a real window.
//
// Each folder is a game directory. Either it holds checks.nut, which is run after the shared
// check harness and must end with "done N checks, 0 failed" and print no FAIL line, or it
// holds game.nut with expected_output.txt (output.txt must be exactly this) and
// expected_log.txt (each line must start a line of engine.log, in this order).
// The cases after the folders need files outside the game directory or read what a game
// wrote back natively.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "engine_runner.h"
#include "game_folders.h"
#include "graphics/image_file.h"
#include "io/blob.h"

namespace fs = std::filesystem;
using testing_support::EngineGame;
using testing_support::GameFolderNames;
using testing_support::InstallGameFolder;
using testing_support::RunGameFolder;
using testing_support::ReadFile;
using testing_support::RunResult;

namespace {

// Each folder name becomes one parameterised case: a new EngineGame is filled from the folder, the
// engine runs, and the helpers judge what it left behind. The other tests write their own script
// into an EngineGame, compare the text it printed first, and only then read images back with
// DecodeFile and look at pixels inside the test process. No state passes from one engine run to
// the next except the frames that the batched and immediate comparison keeps in memory. Each test
// begins with REQUIRE_DISPLAY, since the engine opens a real window.
const fs::path kGames = ORVANE_GRAPHICS_GAMES;

// An empty DISPLAY counts as no display, just like an unset one, for which getenv returns null.
bool HaveDisplay() {
    const char* display = std::getenv("DISPLAY");
    return display && *display;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would carry on.
#define REQUIRE_DISPLAY()                                   \
    do {                                                    \
        if (!HaveDisplay()) {                               \
            GTEST_SKIP() << "no display: run under xvfb-run"; \
        }                                                   \
    } while (false)

class GraphicsGame : public testing::TestWithParam<std::string> {};

TEST_P(GraphicsGame, RunsAsExpected) {
    REQUIRE_DISPLAY();
    const fs::path folder = kGames / GetParam();
    EngineGame game;
    InstallGameFolder(game, folder, ORVANE_CHECK_HARNESS);
    RunGameFolder(game, folder);
}

// The folder list is read when gtest registers its tests, so a folder added under kGames becomes a
// case without an edit here.
INSTANTIATE_TEST_SUITE_P(Games, GraphicsGame, testing::ValuesIn(GameFolderNames(kGames)),
                         [](const testing::TestParamInfo<std::string>& info) {
                             // The folder name is used as the test name, so it may hold only
                             // letters, digits and underscores and must be unique.
                             return info.param;
                         });

// The drawing-state games again through EXT_framebuffer_object and EXT_framebuffer_blit, what
// a driver without OpenGL 3.0 offers: Mesa is told to offer OpenGL 2.1 without
// ARB_framebuffer_object.
class ExtensionFramebuffers : public testing::TestWithParam<std::string> {};

TEST_P(ExtensionFramebuffers, RunAsExpected) {
    REQUIRE_DISPLAY();
    const fs::path folder = kGames / GetParam();
    EngineGame game;
    InstallGameFolder(game, folder, ORVANE_CHECK_HARNESS);
    // The minus sign takes the extension off Mesa's list. Lowering the version alone is not
    // enough, because a 2.1 context can still offer ARB_framebuffer_object as an extension.
    RunGameFolder(game, folder,
                  {"MESA_GL_VERSION_OVERRIDE=2.1", "MESA_EXTENSION_OVERRIDE=-GL_ARB_framebuffer_object"});
}

// These names are written by hand and must match folders under kGames, so renaming such a folder
// means changing this list too.
INSTANTIATE_TEST_SUITE_P(Games, ExtensionFramebuffers,
                         testing::Values("render_target_checks", "frame_size_checks", "blend_checks"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.param;
                         });

// --- Images read back natively ----------------------------------------------------------------

struct Pixel {
    int x, y;
    // In the order the bytes have in a canvas row, which ExpectPixels relies on.
    uint8_t r, g, b, a;
};

// Decodes a PNG file the engine wrote, independently of the script API.
Ref<Canvas> DecodeFile(const std::string& path) {
    std::string bytes = ReadFile(path);
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(bytes.size()));
    // An empty file skips the copy, so memcpy is not handed pointers to zero bytes of storage; the
    // empty blob still goes to LoadImage.
    if (!bytes.empty()) std::memcpy(blob->data(), bytes.data(), bytes.size());
    // Callers assert the returned Ref before they dereference it.
    return LoadImage(blob.get());
}

void ExpectPixels(const Canvas& canvas, const std::vector<Pixel>& pixels) {
    for (const Pixel& p : pixels) {
        // A pixel takes four bytes, so x = 23 starts at byte 92 of its row. Nothing here checks
        // the range: list only pixels inside the canvas.
        const uint8_t* at = canvas.getRow(p.y) + p.x * 4;
        // The bytes are widened to int so that a failure prints numbers instead of characters. The
        // extra parentheses keep the commas in the braces from splitting the macro's arguments.
        EXPECT_EQ(std::vector<int>(at, at + 4), (std::vector<int>{p.r, p.g, p.b, p.a}))
            << "pixel " << p.x << ", " << p.y;
    }
}

bool IsPng(const std::string& path) {
    // Compares the eight signature bytes of PNG. A shorter or empty file compares unequal and
    // gives false.
    return ReadFile(path).compare(0, 8, "\x89PNG\r\n\x1a\n") == 0;
}

TEST(SavedImages, CapturedFrameAndCanvasArePngFilesWithTheDrawnPixels) {
    REQUIRE_DISPLAY();
    EngineGame game;
    // The canvas has a pixel with alpha 4, one with alpha 0 and one that is not set at all. Drawn
    // at (40, 30) it covers x 40 to 42 of the frame.
    game.writeFile("data/game.nut",
                   "function main() {\n"
                   "  OpenWindow(64, 48, false);\n"
                   "  ShowFrame();\n"
                   "  DrawRect(Rect(0, 0, 64, 48), CreateColor(10, 20, 30));\n"
                   "  DrawRect(Rect(8, 4, 16, 8), RED);\n"
                   "  DrawPoint(63, 47, GREEN);\n"
                   "  local c = Canvas(3, 1);\n"
                   "  c.setPixel(0, 0, CreateColor(1, 2, 3, 4));\n"
                   "  c.setPixel(1, 0, CreateColor(200, 100, 50, 0));\n"
                   "  DrawImage(Texture(c), 40, 30);\n"
                   "  CloneFrame().save(\"frame.png\");\n"
                   "  c.save(\"canvas.tga\");\n"
                   "  print(\"saved\");\n"
                   "}\n");
    RunResult run = game.run();
    // The script prints this after both save calls, so a match shows that it got to its end before
    // the files are read.
    ASSERT_EQ(run.output, "saved\n") << run.log << run.stderrText;

    std::string frameFile = game.at("data/frame.png");
    EXPECT_TRUE(IsPng(frameFile));
    Ref<Canvas> frame = DecodeFile(frameFile);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->getWidth(), 64);
    EXPECT_EQ(frame->getHeight(), 48);
    // The red rectangle starts at (8, 4) and is 16 by 8, so it covers x 8 to 23 and y 4 to 11. The
    // points on both sides of those edges catch a rectangle that is off by one.
    ExpectPixels(*frame.get(), {{0, 0, 10, 20, 30, 255},
                          {7, 4, 10, 20, 30, 255},
                          {8, 4, 255, 0, 0, 255},
                          {23, 11, 255, 0, 0, 255},
                          {24, 11, 10, 20, 30, 255},
                          {23, 12, 10, 20, 30, 255},
                          {63, 47, 0, 255, 0, 255},
                          {62, 47, 10, 20, 30, 255},
                          {42, 30, 0, 0, 0, 255},  // opaque black pixel of the canvas
                          {41, 30, 10, 20, 30, 255}});  // its alpha 0 pixel leaves the frame

    std::string canvasFile = game.at("data/canvas.tga");
    // The file is named .tga and still holds PNG data: the extension does not choose the format.
    EXPECT_TRUE(IsPng(canvasFile));
    Ref<Canvas> canvas = DecodeFile(canvasFile);
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->getWidth(), 3);
    EXPECT_EQ(canvas->getHeight(), 1);
    // The colour under alpha 0 survives the save, and the pixel that was not set is opaque black.
    ExpectPixels(*canvas.get(), {{0, 0, 1, 2, 3, 4}, {1, 0, 200, 100, 50, 0}, {2, 0, 0, 0, 0, 255}});
}

// --- Window icon ------------------------------------------------------------------------------

std::string PngOf(int width, int height) {
    Ref<Canvas> canvas = NewCanvas(width, height);
    // Red is the highest byte and alpha the lowest, so this is opaque green.
    canvas->fill(0x00FF00FFu);
    Ref<Blob> blob = NewBlob(0);
    // EXPECT_TRUE is used because the ASSERT macros return without a value and do not compile in a
    // function that returns a string.
    EXPECT_TRUE(SaveImage(blob.get(), canvas.get()));
    // The length is passed explicitly, since PNG data contains zero bytes that would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(blob->data()), blob->size());
}

TEST(WindowIcon, AnyIconFileStillOpensTheWindow) {
    REQUIRE_DISPLAY();
    const std::string png = PngOf(16, 16);
    struct Case {
        const char* name;
        // Tells a missing file from an empty one, as contents is "" in both cases.
        bool present;
        std::string contents;
    };
    // Forty bytes of a PNG hold the 8-byte signature, the 25-byte header chunk and 7 bytes of the
    // next chunk, so the truncated case looks like a PNG at first and breaks off later.
    const std::vector<Case> cases = {
        {"valid icon", true, png},
        {"large icon", true, PngOf(256, 256)},
        {"no icon", false, ""},
        {"empty file", true, ""},
        {"text file", true, "not an image\n"},
        {"truncated png", true, png.substr(0, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new game for each case keeps one case's icon file out of the next.
        EngineGame game;
        if (c.present) game.writeFile("common/system/window_icon.png", c.contents);
        game.writeFile("data/game.nut",
                       "function main() {\n"
                       "  OpenWindow(32, 32, false);\n"
                       "  ShowFrame();\n"
                       "  DrawPoint(1, 1, BLUE);\n"
                       "  print(IsWindowOpen() + \" \" + CloneFrame(Rect(1, 1, 1, 1)).getPixel(0, 0));\n"
                       "}\n");
        RunResult run = game.run();
        EXPECT_TRUE(run.exitedCleanly()) << run.stderrText;
        // 65535 is 0x0000FFFF, opaque blue. The clone is a single pixel cut out at (1, 1), so the
        // script reads it at (0, 0).
        EXPECT_EQ(run.output, "true 65535\n") << run.log;
    }
}

// --- Batched and immediate drawing ------------------------------------------------------------

int CountNonBlack(const Canvas& canvas) {
    int n = 0;
    // Adds 1 for each pixel whose value differs from opaque black, so a transparent black pixel
    // counts as well.
    for (int32_t i = 0; i < canvas.getPixelCount(); ++i)
        n += canvas.getPixelByIndex(i) != 0x000000FFu;  // opaque black
    return n;
}

// The same scenes drawn by two runs of the engine, batched (the default) and with the
// immediate path: every saved frame must have the same bytes.
TEST(DrawingPaths, BatchedAndImmediateFramesAreTheSame) {
    REQUIRE_DISPLAY();
    const std::string scenes = ReadFile(ORVANE_DRAWING_SCENES);
    ASSERT_FALSE(scenes.empty());
    struct Way {
        const char* name;
        std::vector<std::string> env;
    };
    const Way ways[] = {{"batched", {}}, {"immediate", {"ORVANE_DRAWING=immediate"}}};
    // Indexed by way and then by frame, in the order of ways: frames[0] is batched, frames[1]
    // immediate.
    std::vector<std::vector<Ref<Canvas>>> frames;
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        EngineGame game;
        game.writeFile("data/game.nut", scenes);
        testing_support::RunOptions options;
        options.env = way.env;
        RunResult run = game.run({}, options);
        // A failed ASSERT here ends the whole test, so the comparison below can count on three
        // frames from both runs.
        ASSERT_EQ(run.output, "saved 3\n") << run.log << run.stderrText;
        frames.emplace_back();
        for (int i = 1; i <= 3; ++i) {
            Ref<Canvas> frame = DecodeFile(game.at("data/frame" + std::to_string(i) + ".png"));
            ASSERT_TRUE(frame) << "frame " << i;
            // Two blank frames would compare as equal, so a frame must first show that something
            // was drawn on it.
            EXPECT_GT(CountNonBlack(*frame.get()), 1000) << "frame " << i << " is nearly empty";
            frames.back().push_back(frame);
        }
    }
    for (size_t i = 0; i < 3; ++i) {
        const Canvas& a = *frames[0][i].get();
        const Canvas& b = *frames[1][i].get();
        // The sizes have to match before b can be read at coordinates taken from a.
        ASSERT_EQ(a.getWidth(), b.getWidth());
        ASSERT_EQ(a.getHeight(), b.getHeight());
        int differing = 0, firstX = -1, firstY = -1;
        for (int32_t y = 0; y < a.getHeight(); ++y)
            for (int32_t x = 0; x < a.getWidth(); ++x) {
                if (a.getPixel(x, y) == b.getPixel(x, y)) continue;
                // Only the first difference, in row order, is remembered. Without one both stay
                // -1, which does no harm because gtest builds the message below only on failure.
                if (differing++ == 0) firstX = x, firstY = y;
            }
        EXPECT_EQ(0, differing) << "frame " << i + 1 << ", first at (" << firstX << ", " << firstY
                                << "): batched " << std::hex << a.getPixel(firstX, firstY)
                                << ", immediate " << b.getPixel(firstX, firstY);
    }
}

}  // namespace
