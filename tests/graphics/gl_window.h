#pragma once
// One real window for a whole test program, as the engine has: an environment opens it
// (size from the command line, WIDTHxHEIGHT, default 320x240) and closes it in the engine's
// order; without a display every test skips. Helpers to compare frames.
#include <gtest/gtest.h>
#include <GL/gl.h>
#include <cstdio>
#include <cstring>
#include <string>
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/frame.h"
#include "graphics/render_target.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "graphics/video.h"
#include "graphics/window.h"

void PinLoadedGlDrivers();  // gl_driver_pin.cpp

namespace gl_window {

inline int32_t width = 320;
inline int32_t height = 240;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!InitVideo(&log_)) return;
        videoUp = true;
        windowOpen = OpenVideoWindow(width, height, false);
        PinLoadedGlDrivers();
    }
    void TearDown() override {
        if (!videoUp) return;
        ShutdownVideo();  // the window and its GL context go before SDL does
        SDL_Quit();
    }
    static inline bool videoUp = false;
    static inline bool windowOpen = false;

private:
    Log log_;
};

// Reads WIDTHxHEIGHT from argv[1] when given, then runs every test in the window.
inline int Main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &width, &height) != 2) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    ::testing::AddGlobalTestEnvironment(new Environment);
    return RUN_ALL_TESTS();
}

// Each test starts drawing into the cleared window in the renderer's initial state
// (batched, identity transform, alpha blending, no render target, whole-window scissor).
class Test : public ::testing::Test {
protected:
    void SetUp() override {
        if (!Environment::videoUp) GTEST_SKIP() << "SDL video cannot start here";
        ASSERT_TRUE(Environment::windowOpen) << SDL_GetError();
        reset();
    }
    void TearDown() override {
        if (Environment::windowOpen) reset();
    }
    static void reset() {
        SetRenderTarget(nullptr);
        g_renderer.setImmediate(false);
        g_renderer.transforms().clear();
        g_renderer.setBlendMode(BlendMode::Alpha);
        clearFrame();
    }
    static void clearFrame() {
        SetFrameScissor(MakeRect(0, 0, width, height));
        g_renderer.clear(kColorBlack);
    }
};

inline Ref<Canvas> Frame() { return CaptureFrame(nullptr); }

inline bool SameBytes(const Canvas* a, const Canvas* b) {
    return a && b && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           std::memcmp(a->getPixels(), b->getPixels(), size_t(a->getPixelCount()) * 4) == 0;
}

// The first pixel where two canvases differ, for failure messages.
inline std::string FirstDifference(const Canvas* a, const Canvas* b) {
    if (!a || !b) return "a canvas is missing";
    if (a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight()) return "other sizes";
    for (int32_t y = 0; y < a->getHeight(); ++y)
        for (int32_t x = 0; x < a->getWidth(); ++x)
            if (a->getPixel(x, y) != b->getPixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %08X, expected %08X", x, y,
                              a->getPixel(x, y), b->getPixel(x, y));
                return text;
            }
    return "none";
}

inline int CountNotBlack(const Canvas* c) {
    int n = 0;
    for (int32_t i = 0; i < c->getPixelCount(); ++i) n += c->getPixelByIndex(i) != kColorBlack;
    return n;
}

// An opaque image whose every pixel has a colour of its own.
inline Ref<Canvas> Distinct(int32_t w, int32_t h, int seed = 0) {
    Ref<Canvas> c = NewCanvas(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            c->setPixel(x, y, PackColor(20 + x * 9 + seed, 30 + y * 13, 100 + seed * 7 + x + y, 255));
    return c;
}

// Operations on the current transform, as the script functions make them.
inline void Translate(double dx, double dy) {
    TransformStack& t = g_renderer.transforms();
    t.set(t.current().translated(dx, dy));
}
inline void Rotate(double degrees) {
    TransformStack& t = g_renderer.transforms();
    t.set(t.current().rotated(degrees));
}
inline void Scale(double sx, double sy) {
    TransformStack& t = g_renderer.transforms();
    t.set(t.current().scaled(sx, sy));
}

}  // namespace gl_window
