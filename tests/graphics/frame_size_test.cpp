// A logical frame size in a real window: what ShowFrame puts on the screen (read back from
// the X server), what CloneFrame captures, and the mouse positions and motions the input
// module reports for real pointer moves (xdotool), in frame pixels.
//
//   graphics_frame_size_test WIDTHxHEIGHT
//
// runs every test with a 320 x 240 frame in a window of that size. (Under Xvfb there is no
// window manager to make a window fullscreen: SDL then reports the screen's size while the
// X window keeps its own. A window as large as the screen stands in for it.)
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <SDL_syswm.h>
#include <X11/Xutil.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include "core/log.h"
#include "core/pointer_mapping.h"
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/logical_frame.h"
#include "graphics/render_target.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "input/input.h"

void PinLoadedGlDrivers();  // gl_driver_pin.cpp

namespace {

int32_t kWindowWidth = 640, kWindowHeight = 480;
constexpr int32_t kFrameWidth = 320, kFrameHeight = 240;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        // A click right after a focus change would be dropped (see keyboard_mouse_test).
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (!InitVideo(&log)) return;
        videoUp = true;
        windowOpen = OpenVideoWindow(kWindowWidth, kWindowHeight, false);
        PinLoadedGlDrivers();
        inputUp = windowOpen && InitInput(&log);
    }
    void TearDown() override {
        if (inputUp) ShutdownInput();
        if (!videoUp) return;
        ShutdownVideo();
        SDL_Quit();
    }
    static inline bool videoUp = false, windowOpen = false, inputUp = false;
    Log log;
};

// The window as X shows it, and the size it has there.
struct Screen {
    Display* display = nullptr;
    Window window = 0;
    int32_t width = 0, height = 0;
};

Screen WindowOnScreen() {
    Screen s;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_video.window.get(), &info) || info.subsystem != SDL_SYSWM_X11)
        return s;
    s.display = info.info.x11.display;
    s.window = info.info.x11.window;
    SDL_GL_GetDrawableSize(g_video.window.get(), &s.width, &s.height);
    return s;
}

// Pumps SDL's events until the condition holds; false after ten seconds (a broken run).
bool WaitUntil(const std::function<bool()>& condition) {
    const Uint32 start = SDL_GetTicks();
    while (!condition()) {
        if (SDL_GetTicks() - start > 10000) return false;
        SDL_Delay(2);
        UpdateInput();
    }
    return true;
}

class FrameSize : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Environment::videoUp) GTEST_SKIP() << "SDL video cannot start here";
        ASSERT_TRUE(Environment::windowOpen) << SDL_GetError();
        screen = WindowOnScreen();
        if (!screen.display) GTEST_SKIP() << "the screen is read back through X11 only";
        ASSERT_EQ(FrameSizeStatus::Ok, SetFrameSize(kFrameWidth, kFrameHeight));
    }
    void TearDown() override {
        if (Environment::windowOpen) SetFrameSize(0, 0);
    }

    // Each frame pixel a colour of its own: x in red and blue, y in green and blue.
    static uint32_t FrameColor(int32_t x, int32_t y) {
        return PackColor(x & 255, y & 255, ((x >> 8) << 4) | (y >> 8) | 0x80, 255);
    }
    static Ref<Texture> FrameImage() {
        Ref<Canvas> c = NewCanvas(kFrameWidth, kFrameHeight);
        for (int32_t y = 0; y < kFrameHeight; ++y)
            for (int32_t x = 0; x < kFrameWidth; ++x) c->setPixel(x, y, FrameColor(x, y));
        return CreateTexture(c.get());
    }

    // The window's pixels as the X server shows them, as packed colours (opaque).
    Ref<Canvas> shownPixels() const {
        XImage* image = XGetImage(screen.display, screen.window, 0, 0, unsigned(screen.width),
                                  unsigned(screen.height), AllPlanes, ZPixmap);
        if (!image) return nullptr;
        Ref<Canvas> c = NewCanvas(screen.width, screen.height);
        auto channel = [](unsigned long pixel, unsigned long mask) {
            int shift = 0;
            while (mask && !(mask & 1)) mask >>= 1, ++shift;
            return uint32_t((pixel >> shift) & mask) * 255 / uint32_t(mask ? mask : 1);
        };
        for (int32_t y = 0; y < screen.height; ++y)
            for (int32_t x = 0; x < screen.width; ++x) {
                const unsigned long p = XGetPixel(image, x, y);
                c->setPixel(x, y, PackColor(channel(p, image->red_mask), channel(p, image->green_mask),
                                            channel(p, image->blue_mask), 255));
            }
        XDestroyImage(image);
        return c;
    }

    // The frame pixel a window pixel shows, by the layout the task asks for: the largest
    // whole factor, centred (false over the bars).
    bool framePixelOf(int32_t x, int32_t y, int32_t* fx, int32_t* fy) const {
        int32_t k = std::max(1, std::min(screen.width / kFrameWidth, screen.height / kFrameHeight));
        const int32_t ox = (screen.width - kFrameWidth * k) / 2, oy = (screen.height - kFrameHeight * k) / 2;
        if (x < ox || y < oy) return false;
        *fx = (x - ox) / k, *fy = (y - oy) / k;
        return *fx < kFrameWidth && *fy < kFrameHeight;
    }

    static bool Xdotool(const std::string& arguments) {
        return std::system(("xdotool " + arguments + " > /dev/null 2>&1").c_str()) == 0;
    }
    std::string windowId() const { return std::to_string(screen.window); }

    Screen screen;
};

TEST_F(FrameSize, ShowFrameScalesTheFrameByAWholeFactorCentredOnBlack) {
    Ref<Texture> image = FrameImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(kFrameWidth, GetFrameWidth());
    EXPECT_EQ(kFrameHeight, GetFrameHeight());
    EXPECT_EQ(kWindowWidth, g_video.windowWidth);  // the window keeps its size
    DrawImage(*image.get(), 0, 0, kColorWhite);
    DrawPoint(kFrameWidth - 1, kFrameHeight - 1, kColorWhite);
    Ref<Canvas> captured = CaptureFrame(nullptr);  // the frame at its own size
    ASSERT_TRUE(captured);
    ASSERT_EQ(kFrameWidth, captured->getWidth());
    ASSERT_EQ(kFrameHeight, captured->getHeight());
    EXPECT_EQ(FrameColor(10, 20), captured->getPixel(10, 20));
    EXPECT_EQ(kColorWhite, captured->getPixel(kFrameWidth - 1, kFrameHeight - 1));
    Rect corner = MakeRect(kFrameWidth - 2, 0, 2, 2);
    EXPECT_EQ(FrameColor(kFrameWidth - 2, 1), CaptureFrame(&corner)->getPixel(0, 1));
    ShowFrame();
    Ref<Canvas> shown = shownPixels();
    ASSERT_TRUE(shown);
    int wrong = 0, framePixels = 0, firstX = -1, firstY = -1;
    for (int32_t y = 0; y < screen.height; ++y)
        for (int32_t x = 0; x < screen.width; ++x) {
            int32_t fx = 0, fy = 0;
            const bool inFrame = framePixelOf(x, y, &fx, &fy);
            const uint32_t expected = !inFrame ? kColorBlack : captured->getPixel(fx, fy);
            framePixels += inFrame;
            if (shown->getPixel(x, y) != expected && wrong++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(0, wrong) << "first at " << firstX << ", " << firstY;
    const int32_t k = std::min(screen.width / kFrameWidth, screen.height / kFrameHeight);
    EXPECT_EQ(kFrameWidth * kFrameHeight * k * k, framePixels);
    // The next frame starts black.
    EXPECT_EQ(kColorBlack, CaptureFrame(&corner)->getPixel(0, 1));
}

// The layouts worked out by hand for the windows the tests run in.
TEST_F(FrameSize, LayoutOfTheseWindows) {
    ShowFrame();
    const PointerMapping& m = GetPointerMapping();
    struct Case {
        int32_t width, height;
        PointerMapping layout;
    };
    const Case cases[] = {
        {640, 480, {0, 0, 2}},      // 2x, no bars
        {1280, 1024, {0, 32, 4}},   // 4x, 32 rows of black above and below
        {320, 240, {0, 0, 1}},
    };
    bool known = false;
    for (const Case& c : cases) {
        if (c.width != screen.width || c.height != screen.height) continue;
        known = true;
        EXPECT_EQ(c.layout.originX, m.originX);
        EXPECT_EQ(c.layout.originY, m.originY);
        EXPECT_EQ(c.layout.scale, m.scale);
    }
    EXPECT_TRUE(known) << screen.width << " x " << screen.height;
}

TEST_F(FrameSize, ScissorBoxIsInFramePixels) {
    const Rect whole = GetFrameScissor();
    EXPECT_EQ(kFrameWidth - 1, whole.x2);
    EXPECT_EQ(kFrameHeight - 1, whole.y2);
    SetFrameScissor(MakeRect(10, 20, 30, 40));
    DrawRect(MakeRect(0, 0, kFrameWidth, kFrameHeight), kColorRed, kColorRed, kColorRed, kColorRed);
    Ref<Canvas> frame = CaptureFrame(nullptr);
    int red = 0;
    for (int32_t i = 0; i < frame->getPixelCount(); ++i) red += frame->getPixelByIndex(i) == kColorRed;
    EXPECT_EQ(30 * 40, red);
    EXPECT_EQ(kColorRed, frame->getPixel(10, 20));
    EXPECT_EQ(kColorRed, frame->getPixel(39, 59));
    // ShowFrame clears the box only.
    SetFrameScissor(MakeRect(10, 20, 5, 5));
    ShowFrame();
    frame = CaptureFrame(nullptr);
    EXPECT_EQ(kColorBlack, frame->getPixel(10, 20));
    EXPECT_EQ(kColorRed, frame->getPixel(15, 25));
}

TEST_F(FrameSize, BackToWindowPixelsAndALargerFrame) {
    ASSERT_EQ(FrameSizeStatus::Ok, SetFrameSize(0, 0));
    EXPECT_EQ(kWindowWidth, GetFrameWidth());
    EXPECT_EQ(kWindowHeight - 1, GetFrameScissor().y2);
    EXPECT_EQ(1, GetPointerMapping().scale);
    DrawPoint(kWindowWidth - 1, 0, kColorGreen);
    EXPECT_EQ(kWindowWidth, CaptureFrame(nullptr)->getWidth());
    Rect corner = MakeRect(kWindowWidth - 1, 0, 1, 1);
    EXPECT_EQ(kColorGreen, CaptureFrame(&corner)->getPixel(0, 0));
    // A frame larger than the window shows its middle, unscaled.
    const int32_t w = screen.width + 60, h = screen.height + 20;
    ASSERT_EQ(FrameSizeStatus::Ok, SetFrameSize(w, h));
    DrawRect(MakeRect(30, 10, 1, 1), kColorRed, kColorRed, kColorRed, kColorRed);
    DrawRect(MakeRect(29, 10, 1, 1), kColorBlue, kColorBlue, kColorBlue, kColorBlue);
    ShowFrame();
    Ref<Canvas> shown = shownPixels();
    ASSERT_TRUE(shown);
    EXPECT_EQ(kColorRed, shown->getPixel(0, 0));
    EXPECT_EQ(kColorBlack, shown->getPixel(1, 0));
    EXPECT_EQ(-30, GetPointerMapping().originX);
    EXPECT_EQ(-10, GetPointerMapping().originY);
}

TEST_F(FrameSize, RenderTargetsGetTheFramesViewport) {
    Ref<Canvas> start = NewCanvas(100, 50);
    Ref<Texture> target = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    DrawTriangle(5, 5, 45, 45, 5, 45, kColorRed, kColorGreen, kColorBlue);
    ASSERT_TRUE(SetRenderTarget(nullptr));
    DrawTriangle(5, 5, 45, 45, 5, 45, kColorRed, kColorGreen, kColorBlue);
    Rect section = MakeRect(0, 0, 100, 50);
    Ref<Canvas> frame = CaptureFrame(&section);
    Ref<Canvas> drawn = target->createCanvas();
    ASSERT_TRUE(frame && drawn);
    EXPECT_EQ(0, std::memcmp(frame->getPixels(), drawn->getPixels(), 100 * 50 * 4));
}

TEST_F(FrameSize, MousePositionsAndMotionsAreFramePixels) {
    if (std::system("command -v xdotool > /dev/null 2>&1") != 0) GTEST_SKIP() << "xdotool is not installed";
    ASSERT_TRUE(Environment::inputUp);
    ShowFrame();  // the layout the pointer is mapped by is the one shown
    ASSERT_TRUE(Xdotool("mousemove --window " + windowId() + " 5 5"));
    ASSERT_TRUE(WaitUntil([this] {
        int32_t fx = 0, fy = 0;
        return !framePixelOf(5, 5, &fx, &fy) || GetMouseX() == fx;
    }));
    ClearEvents();
    const int32_t k = std::min(screen.width / kFrameWidth, screen.height / kFrameHeight);
    const int32_t ox = (screen.width - kFrameWidth * k) / 2, oy = (screen.height - kFrameHeight * k) / 2;
    struct Point {
        int32_t x, y;
    };
    // Window pixels: inside the frame, on the last window pixel of a frame pixel, the
    // frame's corners, and over the bars (outside the frame) where there are bars.
    const Point path[] = {
        {ox + 10 * k, oy + 20 * k},
        {ox + 10 * k + k - 1, oy + 20 * k + k - 1},
        {ox + 11 * k, oy + 21 * k},
        {ox, oy},
        {ox + kFrameWidth * k - 1, oy + kFrameHeight * k - 1},
        {ox + 100 * k + k / 2, oy + 3},
        {screen.width - 1, 0},
        {0, screen.height - 1},
        {ox + 160 * k, oy + 120 * k},
    };
    int32_t previousX = WindowToFrameX(5), previousY = WindowToFrameY(5);
    for (const Point& p : path) {
        SCOPED_TRACE(testing::Message() << "window " << p.x << ", " << p.y);
        // The frame pixel (rounded down over the bars: -1 is the first row or column left of
        // or above the frame).
        auto floorDiv = [](int32_t a, int32_t b) { return a / b - (a % b != 0 && a < 0); };
        const int32_t fx = floorDiv(p.x - ox, k), fy = floorDiv(p.y - oy, k);
        ASSERT_TRUE(Xdotool("mousemove --window " + windowId() + " " + std::to_string(p.x) + " " +
                            std::to_string(p.y)));
        InputEvent motion;
        ASSERT_TRUE(WaitUntil([&] {
            while (GetEvent(motion))
                if (motion.type == MOUSE_MOTION_EVENT) return true;
            return false;
        }));
        EXPECT_EQ(fx, GetMouseX());
        EXPECT_EQ(fy, GetMouseY());
        EXPECT_EQ(fx - previousX, motion.values[0]);
        EXPECT_EQ(fy - previousY, motion.values[1]);
        previousX = fx, previousY = fy;
    }
    // Without a frame size, window pixels again.
    ASSERT_EQ(FrameSizeStatus::Ok, SetFrameSize(0, 0));
    ASSERT_TRUE(Xdotool("mousemove --window " + windowId() + " 123 45"));
    EXPECT_TRUE(WaitUntil([] { return GetMouseX() == 123 && GetMouseY() == 45; }));
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &kWindowWidth, &kWindowHeight) != 2) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    ::testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}
