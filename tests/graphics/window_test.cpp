/*
 * Exercises the window, its OpenGL state, drawing, capture, textures and X11 icons against a real
 * display. A global environment opens one window before the first test and closes it after the
 * last, so changes to the window or to g_video last from one test to the next unless undone. The
 * fixture opens the scissor box and clears the back buffer before each test. Tests then draw and
 * read the result back through CaptureFrame, before any swap. Icons and protocol errors are read
 * back through Xlib, and those tests skip on other window systems.
 */
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xproto.h>
#include <algorithm>
#include <cstring>
#include <vector>
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/image_file.h"
#include "graphics/texture.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "graphics/x11_errors.h"
#include "io/blob.h"
#include "io/paths.h"
#include "temp_dir.h"

void PinLoadedGlDrivers();  // gl_driver_pin.cpp

namespace {

constexpr int32_t kWidth = 320;
constexpr int32_t kHeight = 240;

// One window for the whole run, as in the engine. Without a display every test skips.
class VideoEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // When video cannot start, both flags stay false and the tests skip. When only the window
        // fails to open, videoUp is already true and the tests fail instead.
        if (!InitVideo(&log_)) return;
        videoUp = true;
        windowOpen = OpenVideoWindow(kWidth, kHeight, false);
        PinLoadedGlDrivers();
    }
    void TearDown() override {
        // Without video there is nothing to shut down, and the checks below would say nothing.
        if (!videoUp) return;
        // The engine's exit order: the window and its GL context go before SDL does.
        ShutdownVideo();
        SDL_Quit();
        // Shutting down must also reset the shared state, so that later code finds no window and
        // no stale size.
        EXPECT_EQ(nullptr, g_video.window);
        EXPECT_EQ(0, g_video.windowWidth);
    }
    // Static, because the fixture reads the flags without having a pointer to the environment.
    static bool videoUp;
    static bool windowOpen;

private:
    // A member, so that the log lives for the whole run and not just for the InitVideo call that
    // receives its address.
    Log log_;
};
bool VideoEnvironment::videoUp = false;
bool VideoEnvironment::windowOpen = false;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VideoEnvironment::videoUp) GTEST_SKIP() << "SDL video cannot start here";
        // A display without a window is a failure, not a reason to skip.
        ASSERT_TRUE(VideoEnvironment::windowOpen) << SDL_GetError();
        // This must come before the clear: glClear is limited by the scissor box, and a small box
        // left by an earlier test would keep old pixels outside it.
        SetFrameScissor(MakeRect(0, 0, kWidth, kHeight));
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // The back buffer's colour at (x, y), through the engine's own capture.
    static uint32_t PixelAt(int32_t x, int32_t y) {
        Rect one = MakeRect(x, y, 1, 1);
        Ref<Canvas> c = CaptureFrame(&one);
        // A failed capture yields a value that fails the colour checks below instead of crashing:
        // its red, green and blue are 222, 173 and 190, so it also misses the thresholds of the
        // shading test.
        return c ? c->getPixel(0, 0) : 0xDEADBEEFu;
    }
};

Ref<Canvas> Pattern(int32_t w, int32_t h) {
    // At 100 x 50, red runs in steps of 2 up to 198 and green in steps of 4 up to 196, so no two
    // pixels are alike. Full alpha lets a pixel pass through blending unchanged.
    Ref<Canvas> c = NewCanvas(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            c->setPixel(x, y, PackColor(x * 2, y * 4, 100 + x % 7, 255));
    return c;
}

bool SameCanvas(const Canvas* a, const Canvas* b) {
    // A null canvas, such as a failed capture, counts as different. The sizes must be compared
    // first, because the byte count is taken from a and has to hold for b too.
    return a && b && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           std::memcmp(a->getPixels(), b->getPixels(), size_t(a->getPixelCount()) * 4) == 0;
}

TEST_F(WindowTest, OpensWithTheEngineState) {
    EXPECT_TRUE(IsVideoStateValid());
    // The starting title has to be checked before the end of this test, where it is replaced for
    // the rest of the run.
    EXPECT_STREQ("Orvane 2.0", GetVideoWindowTitle());
    EXPECT_EQ(kWidth, g_video.windowWidth);
    EXPECT_EQ(kHeight, g_video.windowHeight);
    // 64 is the smallest limit that OpenGL allows an implementation to report.
    EXPECT_GE(g_video.maxTextureSize, 64);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(kWidth, viewport[2]);
    EXPECT_EQ(kHeight, viewport[3]);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    GLint blend[2] = {0, 0};
    glGetIntegerv(GL_BLEND_SRC, &blend[0]);
    glGetIntegerv(GL_BLEND_DST, &blend[1]);
    EXPECT_EQ(GL_SRC_ALPHA, blend[0]);
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, blend[1]);
    // Starting from -1 means that a query which writes nothing cannot pass.
    GLfloat clear[4] = {-1, -1, -1, -1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    EXPECT_EQ(std::vector<GLfloat>({0, 0, 0, 1}), std::vector<GLfloat>(clear, clear + 4));
    // Column-major: x0..w maps to -1..1, y0..h to 1..-1 (y down), z -1..1 to 1..-1; then
    // the model-view moves every vertex 0.375 pixel right and down.
    struct Matrix {
        GLenum which;
        std::vector<GLfloat> values;
    };
    // With a width of 320, x = 320 gives 320 * 2 / 320 - 1 = 1. The shift of 0.375 keeps whole
    // coordinates away from pixel edges and centres, where rasterisation could go either way.
    const Matrix matrices[] = {
        {GL_PROJECTION_MATRIX,
         {2.0f / kWidth, 0, 0, 0, 0, -2.0f / kHeight, 0, 0, 0, 0, -1, 0, -1, 1, 0, 1}},
        {GL_MODELVIEW_MATRIX, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0.375f, 0.375f, 0, 1}},
    };
    for (const Matrix& m : matrices) {
        GLfloat got[16];
        glGetFloatv(m.which, got);
        for (int i = 0; i < 16; ++i)
            EXPECT_FLOAT_EQ(m.values[size_t(i)], got[i]) << m.which << " " << i;
    }
    SDL_Rect display;
    ASSERT_EQ(0, SDL_GetDisplayBounds(0, &display));
    int x = -1, y = -1;
    SDL_GetWindowPosition(g_video.window.get(), &x, &y);
    // The display's own origin counts, as it need not be (0, 0). On a 1920 x 1080 display at the
    // origin the window would stand at (800, 420).
    EXPECT_EQ(display.x + (display.w - kWidth) / 2, x);  // centred
    EXPECT_EQ(display.y + (display.h - kHeight) / 2, y);
    SetVideoWindowTitle("Other title");
    EXPECT_STREQ("Other title", GetVideoWindowTitle());
}

// The icon as the X11 window manager sees it: width, height, then one 0xAARRGGBB per pixel.
std::vector<unsigned long> X11Icon() {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling in the structure, so it must be set
    // before the call.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_video.window.get(), &info) || info.subsystem != SDL_SYSWM_X11) return {};
    Display* display = info.info.x11.display;
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // The length limit is in 32-bit units: 1 << 20 leaves ample room for the largest icon expected
    // here, 2 + 256 * 256 = 65538 items. Without the property, data stays null and the result is
    // empty.
    XGetWindowProperty(display, info.info.x11.window, XInternAtom(display, "_NET_WM_ICON", False),
                       0, 1 << 20, False, XA_CARDINAL, &type, &format, &count, &after, &data);
    std::vector<unsigned long> icon;
    if (data && format == 32) {
        // 32-bit items arrive in longs; only their low 32 bits carry the value.
        const unsigned long* longs = reinterpret_cast<const unsigned long*>(data);
        for (unsigned long i = 0; i < count; ++i) icon.push_back(longs[i] & 0xFFFFFFFFul);
    }
    // Xlib allocated the buffer and the caller must release it; the values have been copied into
    // icon by now.
    if (data) XFree(data);
    return icon;
}

TEST_F(WindowTest, IconPixelsReachTheWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_video.window.get(), &info) || info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "the icon is read back through X11 only";
    Ref<Canvas> icon = NewCanvas(2, 1);
    icon->setPixel(0, 0, kColorRed);
    icon->setPixel(1, 0, 0x11223344u);
    SetVideoWindowIcon(icon.get());
    // Canvas colours hold alpha in the lowest byte and the property holds it in the highest, so
    // 0x11223344 becomes 0x44112233.
    std::vector<unsigned long> expected = {2, 1, 0xFFFF0000ul, 0x44112233ul};
    EXPECT_EQ(expected, X11Icon());

    // The default icon comes from the common directory; without the file nothing changes.
    testing_support::TempDir common;
    SetCommonDir(common.path());
    // The directory is still empty, so the icon set above must survive this call.
    LoadDefaultWindowIcon();
    EXPECT_EQ(expected, X11Icon());
    Ref<Canvas> file = NewCanvas(3, 2);
    file->fill(kColorBlue);
    // A single green pixel in the last position shows that rows and columns arrive in order: it
    // must be the sixth value.
    file->setPixel(2, 1, kColorGreen);
    Ref<Blob> png = NewBlob(0);
    ASSERT_TRUE(SaveImage(png.get(), file.get()));
    // The string is built from a pointer and a size, because PNG data contains zero bytes that
    // would cut it short.
    common.writeFile("system/window_icon.png",
                     std::string(reinterpret_cast<const char*>(png->data()), size_t(png->size())));
    LoadDefaultWindowIcon();
    std::vector<unsigned long> fromFile = {
        3, 2, 0xFF0000FFul, 0xFF0000FFul, 0xFF0000FFul, 0xFF0000FFul, 0xFF0000FFul, 0xFF00FF00ul};
    EXPECT_EQ(fromFile, X11Icon());
}

TEST_F(WindowTest, LargeIconsAreShrunkToFitAnXRequest) {
    // 2048 x 2048 made X refuse the property with BadLength; the icon is shrunk to fit
    // 256 x 256 first, keeping its aspect, each pixel the alpha-weighted average of its box.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_video.window.get(), &info) || info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "the icon is read back through X11 only";
    struct Case {
        int32_t width, height, iconWidth, iconHeight;
    };
    // The longer side becomes 256 and the other follows: 3333 * 256 / 5000 is 170.6, which rounds
    // to 171. For 4097 x 3 the short side would be 0.19 and is held at 1.
    const Case cases[] = {{2048, 2048, 256, 256}, {4097, 3, 256, 1}, {3, 4097, 1, 256},
                          {3001, 2999, 256, 256}, {5000, 3333, 256, 171}};
    // Compared with the count at the end rather than with zero, because another test causes X
    // errors on purpose.
    const long errorsBefore = RecordedX11Errors().count;
    for (const Case& c : cases) {
        Ref<Canvas> canvas = NewCanvas(c.width, c.height);
        canvas->fill(0x11223344u);
        SetVideoWindowIcon(canvas.get());
        std::vector<unsigned long> icon = X11Icon();
        ASSERT_EQ(size_t(2 + c.iconWidth * c.iconHeight), icon.size())
            << c.width << " x " << c.height;
        EXPECT_EQ(unsigned(c.iconWidth), icon[0]);
        EXPECT_EQ(unsigned(c.iconHeight), icon[1]);
        // Averaging equal pixels must give back the same pixel, alpha included, so every item
        // after the two sizes has the fill colour.
        EXPECT_EQ(size_t(c.iconWidth * c.iconHeight),
                  size_t(std::count(icon.begin() + 2, icon.end(), 0x44112233ul)));
    }
    // Left half red, right half blue, every other pixel transparent green: the halves stay
    // apart, and green never shows.
    Ref<Canvas> halves = NewCanvas(1024, 512);
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 1024; ++x)
            halves->setPixel(x, y, (x + y) % 2 ? 0x00FF0000u : x < 512 ? kColorRed : kColorBlue);
    SetVideoWindowIcon(halves.get());
    std::vector<unsigned long> icon = X11Icon();
    ASSERT_EQ(size_t(2 + 256 * 128), icon.size());
    for (size_t i = 0; i < 256 * 128; ++i) {
        // Each icon pixel averages a 4 x 4 box in which 8 of 16 pixels are opaque: alpha is 255 *
        // 8 / 16 = 127.5, rounded to 0x80. The colour is weighted by alpha, so the transparent
        // pixels add nothing and red or blue stays at full strength.
        const unsigned long expected = i % 256 < 128 ? 0x80FF0000ul : 0x800000FFul;
        ASSERT_EQ(expected, icon[2 + i]) << "pixel " << i % 256 << "," << i / 256;
    }
    // Reading the property waits for the server's reply, so an error from setting the last icon
    // would have been counted by now.
    EXPECT_EQ(errorsBefore, RecordedX11Errors().count);
}

TEST_F(WindowTest, XProtocolErrorsAreRecordedAndTheProcessGoesOn) {
    // Xlib's default handler would end the process at the first error. After the SDL calls
    // that put their own handlers in place for a moment, the engine's must still answer.
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(g_video.window.get(), &info) || info.subsystem != SDL_SYSWM_X11)
        GTEST_SKIP() << "X11 only";
    SetVideoWindowFullscreen(true);
    SetVideoWindowFullscreen(false);
    GetVideoModes();
    Display* display = info.info.x11.display;
    const long before = RecordedX11Errors().count;
    XMapWindow(display, Window(0x1FFFFFFF));  // no such window
    // XMapWindow merely queues its request. XSync waits until the server has handled it, so the
    // error is recorded before it is read.
    XSync(display, False);
    X11ErrorRecord after = RecordedX11Errors();
    EXPECT_EQ(before + 1, after.count);
    EXPECT_EQ(BadWindow, after.lastErrorCode);
    EXPECT_EQ(X_MapWindow, after.lastRequestCode);
    // A 2048 x 2048 icon handed to SDL without shrinking: X refuses it, the window
    // keeps the icon it had and goes on working.
    Ref<Canvas> small = NewCanvas(2, 2);
    small->fill(kColorGreen);
    // A known icon is set first, so that the refusal below can be shown to leave it in place.
    SetVideoWindowIcon(small.get());
    SDL_Surface* huge = SDL_CreateRGBSurfaceWithFormat(0, 2048, 2048, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(huge);
    // This bypasses SetVideoWindowIcon and with it the shrinking, which is what provokes the
    // error.
    SDL_SetWindowIcon(g_video.window.get(), huge);
    SDL_FreeSurface(huge);
    XSync(display, False);
    EXPECT_EQ(before + 2, RecordedX11Errors().count);
    EXPECT_EQ(BadLength, RecordedX11Errors().lastErrorCode);
    std::vector<unsigned long> kept = {2, 2};
    // Two sizes and four pixels make six items; the new ones are opaque green in the property's
    // order.
    kept.resize(6, 0xFF00FF00ul);
    EXPECT_EQ(kept, X11Icon());
    // Drawing and reading back once more shows that the GL context outlived both errors.
    DrawPoint(0, 0, kColorRed);
    EXPECT_EQ(kColorRed, PixelAt(0, 0));
}

TEST_F(WindowTest, FullscreenKeepsTheWindowSize) {
    SetVideoWindowFullscreen(true);
    SetVideoWindowFullscreen(false);
    // Leaving fullscreen must restore the mode flag and both dimensions, since the other tests go
    // on using this window at its original size.
    EXPECT_FALSE(IsVideoWindowFullscreen());
    EXPECT_EQ(kWidth, g_video.windowWidth);
    EXPECT_EQ(kHeight, g_video.windowHeight);
}

TEST_F(WindowTest, VideoModesAreDistinct) {
    std::vector<VideoMode> modes = GetVideoModes();
    // An empty list passes. Starting j at i + 1 compares each pair once and no mode with itself.
    for (size_t i = 0; i < modes.size(); ++i) {
        EXPECT_GT(modes[i].width, 0);
        EXPECT_GT(modes[i].height, 0);
        for (size_t j = i + 1; j < modes.size(); ++j)
            EXPECT_FALSE(modes[i].width == modes[j].width && modes[i].height == modes[j].height);
    }
}

TEST_F(WindowTest, ScissorSetAndReadBack) {
    // The fixture has set the box to the whole window. The corners read back are inclusive, hence
    // the width and height less 1.
    Rect whole = GetFrameScissor();
    EXPECT_EQ(0, whole.x1);
    EXPECT_EQ(0, whole.y1);
    EXPECT_EQ(kWidth - 1, whole.x2);
    EXPECT_EQ(kHeight - 1, whole.y2);

    SetFrameScissor(MakeRect(10, 20, 30, 40));
    GLint box[4];
    glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ(10, box[0]);
    // OpenGL counts rows from the bottom. The box ends above row 20 + 40 = 60, so its lower edge
    // is 240 - 60 = 180 rows up.
    EXPECT_EQ(kHeight - 60, box[1]);
    EXPECT_EQ(30, box[2]);
    EXPECT_EQ(40, box[3]);
    Rect back = GetFrameScissor();
    EXPECT_EQ(10, back.x1);
    EXPECT_EQ(20, back.y1);
    EXPECT_EQ(39, back.x2);
    EXPECT_EQ(59, back.y2);

    // Drawing is cut to the box.
    DrawRect(MakeRect(0, 0, kWidth, kHeight), kColorWhite, kColorWhite, kColorWhite, kColorWhite);
    // Two opposite corners inside the box are checked, then their neighbours just outside on all
    // four sides, so a box shifted or grown by one pixel is noticed.
    EXPECT_EQ(kColorWhite, PixelAt(10, 20));
    EXPECT_EQ(kColorWhite, PixelAt(39, 59));
    EXPECT_EQ(kColorBlack, PixelAt(9, 20));
    EXPECT_EQ(kColorBlack, PixelAt(40, 59));
    EXPECT_EQ(kColorBlack, PixelAt(10, 19));
    EXPECT_EQ(kColorBlack, PixelAt(10, 60));
}

TEST_F(WindowTest, CaptureIsTopRowFirst) {
    // OpenGL reads rows from the bottom up. Without the flip, red would come out in the last row
    // instead of at (0, 0).
    DrawPoint(0, 0, kColorRed);
    DrawPoint(kWidth - 1, kHeight - 1, kColorGreen);
    DrawPoint(3, 1, kColorBlue);
    Ref<Canvas> frame = CaptureFrame(nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(kWidth, frame->getWidth());
    EXPECT_EQ(kHeight, frame->getHeight());
    EXPECT_EQ(kColorRed, frame->getPixel(0, 0));
    EXPECT_EQ(kColorGreen, frame->getPixel(kWidth - 1, kHeight - 1));
    EXPECT_EQ(kColorBlue, frame->getPixel(3, 1));
    EXPECT_EQ(kColorBlack, frame->getPixel(0, kHeight - 1));

    // Inclusive corners make this 4 x 3, and the blue point at (3, 1) becomes (1, 1) once the
    // section's origin (2, 0) is taken off.
    Rect section{2, 0, 5, 2};
    Ref<Canvas> part = CaptureFrame(&section);
    ASSERT_TRUE(part);
    EXPECT_EQ(4, part->getWidth());
    EXPECT_EQ(3, part->getHeight());
    EXPECT_EQ(kColorBlue, part->getPixel(1, 1));
    EXPECT_EQ(kColorBlack, part->getPixel(0, 0));
}

TEST_F(WindowTest, CaptureRefusesSectionsOutsideTheWindow) {
    const Rect refused[] = {
        MakeRect(kWidth - 10, 0, 11, 5),  // one pixel past the right edge
        MakeRect(0, kHeight - 1, 1, 2),   // past the bottom
        MakeRect(-1, 0, 4, 4),           MakeRect(0, -1, 4, 4), MakeRect(5, 5, 0, 3),  // invalid
    };
    for (const Rect& r : refused) EXPECT_EQ(nullptr, CaptureFrame(&r)) << r.x1 << "," << r.y1;
    // The window's last pixel is accepted, which together with the refusals above fixes the limit
    // exactly.
    Rect last = MakeRect(kWidth - 1, kHeight - 1, 1, 1);
    Ref<Canvas> corner = CaptureFrame(&last);
    EXPECT_TRUE(corner);
}

TEST_F(WindowTest, ShowFramePresentsAndClears) {
    DrawRect(MakeRect(0, 0, kWidth, kHeight), kColorYellow, kColorYellow, kColorYellow,
             kColorYellow);
    // A swap leaves the contents of the back buffer undefined, so the black read next has to come
    // from a clear.
    ShowFrame();
    EXPECT_EQ(kColorBlack, PixelAt(100, 100));
    DrawPoint(0, 0, kColorRed);
    EXPECT_EQ(kColorRed, PixelAt(0, 0));
}

TEST_F(WindowTest, PrimitivesLightTheExpectedPixels) {
    DrawRect(MakeRect(10, 10, 5, 3), kColorBlue, kColorBlue, kColorBlue, kColorBlue);
    // The loop covers a border one pixel wide around the rectangle, so a fill that is too large
    // fails as well as one that is too small.
    for (int32_t y = 9; y <= 13; ++y)
        for (int32_t x = 9; x <= 15; ++x) {
            bool inside = x >= 10 && x <= 14 && y >= 10 && y <= 12;
            EXPECT_EQ(inside ? kColorBlue : kColorBlack, PixelAt(x, y)) << x << "," << y;
        }
    DrawRect(MakeRect(30, 30, 0, 5), kColorRed, kColorRed, kColorRed, kColorRed);  // invalid
    EXPECT_EQ(kColorBlack, PixelAt(30, 30));

    DrawLine(40, 50, 60, 50, kColorGreen, kColorGreen);
    EXPECT_EQ(kColorGreen, PixelAt(45, 50));
    EXPECT_EQ(kColorBlack, PixelAt(45, 51));

    DrawTriangle(100, 100, 140, 100, 100, 140, kColorWhite, kColorWhite, kColorWhite);
    // The slanted edge is x + y = 240: (105, 105) adds up to 210 and lies inside, (139, 139) adds
    // up to 278 and lies outside.
    EXPECT_EQ(kColorWhite, PixelAt(105, 105));
    EXPECT_EQ(kColorBlack, PixelAt(139, 139));

    // Smooth shading between corner colours: each corner pixel is close to its colour.
    DrawRect(MakeRect(200, 100, 64, 64), kColorRed, kColorGreen, kColorBlue, kColorWhite);
    // Corner colours go clockwise from the top left. A corner pixel lies within about one step in
    // 64 of its corner, and a step is about 4, so 240 leaves room for rounding.
    EXPECT_GT(UnpackRed(PixelAt(200, 100)), 240u);
    EXPECT_GT(UnpackGreen(PixelAt(263, 100)), 240u);
    EXPECT_GT(UnpackBlue(PixelAt(263, 163)), 240u);
    uint32_t bottomLeft = PixelAt(200, 163);
    EXPECT_GT(UnpackRed(bottomLeft) + UnpackGreen(bottomLeft) + UnpackBlue(bottomLeft), 700u);

    // Blending uses source alpha: half-transparent white over black gives grey.
    DrawPoint(300, 200, PackColor(255, 255, 255, 128));
    // 255 * 128 / 255 is 128; the tolerance covers rounding in the blend.
    EXPECT_NEAR(128, int(UnpackRed(PixelAt(300, 200))), 2);
}

TEST_F(WindowTest, TextureSizesArePowersOfTwo) {
    struct Case {
        int32_t w, h, textureW, textureH;
    };
    // Each side is rounded up by itself: 65 becomes 128 while 1 stays 1, and a size that is
    // already a power of two, such as 64, is kept.
    const Case cases[] = {
        {100, 50, 128, 64}, {64, 64, 64, 64}, {1, 1, 1, 1}, {65, 1, 128, 1}, {3, 129, 4, 256}};
    for (const Case& c : cases) {
        Ref<Canvas> canvas = Pattern(c.w, c.h);
        Ref<Texture> t = CreateTexture(canvas.get());
        ASSERT_TRUE(t);
        EXPECT_EQ(c.textureW, t->getTextureWidth());
        EXPECT_EQ(c.textureH, t->getTextureHeight());
        EXPECT_EQ(c.w, t->getWidth());
        EXPECT_EQ(c.h, t->getHeight());
        // The canvas read back has the image's size, not the texture's, so the padding must be
        // left out.
        Ref<Canvas> back = t->createCanvas();
        EXPECT_TRUE(SameCanvas(canvas.get(), back.get())) << c.w << "x" << c.h;
    }
}

TEST_F(WindowTest, TexturePaddingIsOpaqueBlack) {
    Ref<Canvas> white = NewCanvas(5, 3);
    white->fill(kColorWhite);
    Ref<Texture> t = CreateTexture(white.get());
    ASSERT_TRUE(t);
    // A 5 x 3 image gets an 8 x 4 texture, at 4 bytes a texel. The whole texture is read through
    // OpenGL, since createCanvas gives back the image part alone.
    std::vector<uint8_t> texels(8 * 4 * 4);
    glBindTexture(GL_TEXTURE_2D, t->getName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            uint32_t expected = (x < 5 && y < 3) ? kColorWhite : kColorBlack;
            EXPECT_EQ(expected, BytesToColor(&texels[size_t(y * 8 + x) * 4])) << x << "," << y;
        }
    struct Parameter {
        GLenum name;
        GLint value;
    };
    // Nearest filtering is what lets other tests expect exact texels: blending neighbours would
    // change colours and draw padding into the image's edge.
    const Parameter parameters[] = {{GL_TEXTURE_MIN_FILTER, GL_NEAREST},
                                    {GL_TEXTURE_MAG_FILTER, GL_NEAREST},
                                    {GL_TEXTURE_WRAP_S, GL_REPEAT},
                                    {GL_TEXTURE_WRAP_T, GL_REPEAT}};
    for (const Parameter& p : parameters) {
        GLint value = 0;
        glGetTexParameteriv(GL_TEXTURE_2D, p.name, &value);
        EXPECT_EQ(p.value, value) << p.name;
    }
}

TEST_F(WindowTest, TextureSizeLimit) {
    // The limit is shared by the whole run. It is lowered here and put back before the checks, so
    // later tests can create textures whatever these checks find.
    int32_t saved = g_video.maxTextureSize;
    g_video.maxTextureSize = 2048;
    // 2048 is itself a power of two and just fits; 2049 would have to be rounded up to 4096.
    Ref<Canvas> fits = NewCanvas(2048, 10);
    Ref<Canvas> tooWide = NewCanvas(2049, 10);
    Ref<Texture> ok = CreateTexture(fits.get());
    Ref<Texture> refused = CreateTexture(tooWide.get());
    g_video.maxTextureSize = 0;  // as before any window
    Ref<Texture> none = CreateTexture(fits.get());
    g_video.maxTextureSize = saved;
    EXPECT_TRUE(ok);
    EXPECT_FALSE(refused);
    EXPECT_FALSE(none);
}

TEST_F(WindowTest, UpdatePixelsInsideTheImageOnly) {
    Ref<Canvas> base = Pattern(100, 50);
    Ref<Texture> t = CreateTexture(base.get());
    ASSERT_TRUE(t);
    Ref<Canvas> patch = NewCanvas(10, 10);
    patch->fill(kColorYellow);
    Rect pastImage{95, 0, 104, 9};  // inside the 128-wide texture, outside the image
    EXPECT_FALSE(t->updatePixels(patch.get(), &pastImage));
    EXPECT_FALSE(t->updatePixels(patch.get(), nullptr));  // not the image's size
    // This rectangle is 9 x 10, one column narrower than the patch.
    Rect wrongSize{0, 0, 8, 9};
    EXPECT_FALSE(t->updatePixels(patch.get(), &wrongSize));
    Rect inside{90, 0, 99, 9};
    EXPECT_TRUE(t->updatePixels(patch.get(), &inside));
    // Reading back after all four calls also shows that the three refused updates changed nothing.
    Ref<Canvas> back = t->createCanvas();
    for (int32_t y = 0; y < 50; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            uint32_t expected = (x >= 90 && y <= 9) ? kColorYellow : base->getPixel(x, y);
            ASSERT_EQ(expected, back->getPixel(x, y)) << x << "," << y;
        }
    // A null rectangle stands for the whole image, which is accepted when the sizes match.
    Ref<Canvas> whole = Pattern(100, 50);
    whole->flipHorizontally();
    EXPECT_TRUE(t->updatePixels(whole.get(), nullptr));
    Ref<Canvas> replaced = t->createCanvas();
    EXPECT_TRUE(SameCanvas(whole.get(), replaced.get()));
}

TEST_F(WindowTest, DrawImageCopiesTexelsExactly) {
    Ref<Canvas> image = Pattern(100, 50);
    Ref<Texture> t = CreateTexture(image.get());
    ASSERT_TRUE(t);
    // White with full alpha leaves the texels as they are, and the pattern is opaque, so the frame
    // must hold the image byte for byte.
    DrawImage(*t.get(), 10, 20, kColorWhite);
    Rect area = MakeRect(10, 20, 100, 50);
    Ref<Canvas> drawn = CaptureFrame(&area);
    EXPECT_TRUE(SameCanvas(image.get(), drawn.get()));
    EXPECT_EQ(kColorBlack, PixelAt(9, 20));
    EXPECT_EQ(kColorBlack, PixelAt(110, 20));
    EXPECT_EQ(kColorBlack, PixelAt(10, 70));

    // The mask multiplies the texels.
    Ref<Canvas> white = NewCanvas(4, 4);
    white->fill(kColorWhite);
    Ref<Texture> w = CreateTexture(white.get());
    // White times red is red, so the mask's colour appears unchanged.
    DrawImage(*w.get(), 200, 200, kColorRed);
    EXPECT_EQ(kColorRed, PixelAt(201, 201));
}

TEST_F(WindowTest, DrawSubImageAndQuads) {
    Ref<Canvas> image = Pattern(100, 50);
    Ref<Texture> t = CreateTexture(image.get());
    ASSERT_TRUE(t);
    // Inclusive corners: 20 x 10 pixels, the same size as the area captured below.
    Rect source{10, 5, 29, 14};
    DrawSubImage(*t.get(), source, 0, 0, kColorWhite);
    Rect area = MakeRect(0, 0, 20, 10);
    Ref<Canvas> drawn = CaptureFrame(&area);
    Ref<Canvas> expected = image->cloneSection(source);
    EXPECT_TRUE(SameCanvas(expected.get(), drawn.get()));
    EXPECT_EQ(kColorBlack, PixelAt(20, 0));

    // A source one pixel wider than the image is skipped.
    DrawSubImage(*t.get(), Rect{0, 0, 100, 49}, 150, 150, kColorWhite);
    EXPECT_EQ(kColorBlack, PixelAt(150, 150));
    TexCoordBox box;
    EXPECT_FALSE(SubImageTexCoords(*t.get(), Rect{0, 0, 100, 49}, &box));
    ASSERT_TRUE(SubImageTexCoords(*t.get(), Rect{0, 0, 99, 49}, &box));
    // Coordinates are fractions of the padded texture, not of the image: 100 / 128 and 50 / 64 are
    // both 0.78125.
    EXPECT_FLOAT_EQ(0.78125f, box.s1);
    EXPECT_FLOAT_EQ(0.78125f, box.t1);

    // Corners given right to left mirror the image.
    DrawImageQuad(*t.get(), 200, 100, 100, 100, 100, 150, 200, 150, kColorWhite);
    Rect quadArea = MakeRect(100, 100, 100, 50);
    Ref<Canvas> mirrored = CaptureFrame(&quadArea);
    Ref<Canvas> flipped = Pattern(100, 50);
    flipped->flipHorizontally();
    EXPECT_TRUE(SameCanvas(flipped.get(), mirrored.get()));

    glClear(GL_COLOR_BUFFER_BIT);
    // The quad is exactly as large as the section, so it must give the same pixels as
    // DrawSubImage. The clear before it keeps that earlier drawing from passing for this one.
    DrawSubImageQuad(*t.get(), source, 0, 0, 20, 0, 20, 10, 0, 10, kColorWhite);
    Ref<Canvas> quadDrawn = CaptureFrame(&area);
    EXPECT_TRUE(SameCanvas(expected.get(), quadDrawn.get()));

    // A textured triangle takes its texels by image pixel.
    glClear(GL_COLOR_BUFFER_BIT);
    // Texel coordinates equal the positions, so a pixel inside shows the image pixel of the same
    // coordinates. The slanted edge runs from (100, 0) to (0, 50), which leaves (90, 40) outside.
    DrawTexturedTriangle(*t.get(), 0, 0, 100, 0, 0, 50, 0, 0, 100, 0, 0, 50, kColorWhite);
    EXPECT_EQ(image->getPixel(5, 5), PixelAt(5, 5));
    EXPECT_EQ(image->getPixel(30, 10), PixelAt(30, 10));
    EXPECT_EQ(kColorBlack, PixelAt(90, 40));
}

}  // namespace

// GoogleTest takes ownership of the environment and deletes it. It has to be registered before the
// tests run, since its SetUp opens the window they use.
int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new VideoEnvironment);
    return RUN_ALL_TESTS();
}
