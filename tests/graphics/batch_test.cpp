// Batched drawing against the immediate-mode path, in one real window: every scene of the
// table is drawn both ways and the frames compared byte for byte; the number of OpenGL draws
// the batched path needed shows that it batched as it should. Then the points that must send
// the batch (and those that must not).
//
// The window's size is the first argument (WIDTHxHEIGHT, default 320x240): rounding in
// Mesa's viewport transform depends on it, and a size that is no power of two times a small
// number shows differences that others hide.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/draw.h"
#include "graphics/frame.h"
#include "graphics/render_target.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "graphics/video.h"
#include "graphics/window.h"

// Draws each scene of a table twice, first one primitive at a time and then batched, and demands
// equal pixels and an exact number of batched draws. A gtest environment opens the single window
// for the whole run; the fixture skips or fails its tests when that did not work. DrawScene sets
// the mode, clears the window, runs the scene, captures the frame and then restores the shared
// g_renderer state. The later tests check on the draw counter which actions send a waiting batch,
// how the texture binding follows a deletion, and how an environment variable picks the mode.
void PinLoadedGlDrivers();  // gl_driver_pin.cpp

namespace {

// Set from the command line before RUN_ALL_TESTS opens the window. Helpers and scenes read them
// when they draw, so the table follows the chosen size wherever it does not use fixed coordinates.
int32_t kWidth = 320;
int32_t kHeight = 240;

class VideoEnvironment : public ::testing::Environment {
public:
    // A failed InitVideo leaves both flags false and the tests of the fixture are skipped, while a
    // window that fails to open after video came up makes them fail.
    void SetUp() override {
        if (!InitVideo(&log_)) return;
        videoUp = true;
        windowOpen = OpenVideoWindow(kWidth, kHeight, false);
        PinLoadedGlDrivers();
    }
    void TearDown() override {
        if (!videoUp) return;
        ShutdownVideo();  // the window and its GL context go before SDL does
        SDL_Quit();
    }
    static bool videoUp;
    static bool windowOpen;

private:
    Log log_;
};
bool VideoEnvironment::videoUp = false;
bool VideoEnvironment::windowOpen = false;

// Every colour channel and alpha level shows up somewhere in the atlas, transparent and
// translucent texels included.
Ref<Canvas> Pattern(int32_t w, int32_t h, int seed) {
    Ref<Canvas> c = NewCanvas(w, h);
    // The alpha value mixes x, y and seed modulo 256: with seed 0, texel (8, 0) has 128 and texel
    // (15, 6) has 270 & 255 = 14. Different seeds give different images, so drawing with the wrong
    // texture changes the pixels.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            c->setPixel(x, y,
                        PackColor(x * 4 + seed, y * 4 + seed * 3, (x * y + seed) & 255,
                                  (x * 16 + y * 5 + seed * 7) & 255));
    return c;
}

Ref<Texture> TextureOf(const Canvas* canvas) { return CreateTexture(canvas); }

Ref<Texture> PatternTexture(int32_t w, int32_t h, int seed) {
    Ref<Canvas> c = Pattern(w, h, seed);
    return TextureOf(c.get());
}

void ClearWindow() {
    // The scissor box is opened first because glClear is limited by it, and a scene may have left
    // a smaller one. glClear bypasses the renderer, so nothing may be waiting in the batch here;
    // it would be drawn over the cleared frame later.
    SetFrameScissor(MakeRect(0, 0, kWidth, kHeight));
    glClear(GL_COLOR_BUFFER_BIT);
}

// What a scene draws with; made once, shared by both runs of each scene.
struct Textures {
    Ref<Texture> atlas;  // 64 x 64: sixty-four 8 x 8 cells
    Ref<Texture> other;  // 20 x 12, padded to 32 x 16
};

Rect Cell(int i) {
    // Corners are inclusive and the cells start again after 64: Cell(9) is column 1, row 1, {8, 8,
    // 15, 15}, and Cell(64) equals Cell(0).
    return Rect{(i % 8) * 8, ((i / 8) % 8) * 8, (i % 8) * 8 + 7, ((i / 8) % 8) * 8 + 7};
}

// Alpha stays within 128 to 255, for example 128 + 145 % 128 = 145 for i = 5, so a shape is
// clearly visible but usually still mixes with what lies below it.
uint32_t Shade(int i) { return PackColor(i * 37, 255 - i * 11, i * 73, 128 + (i * 29) % 128); }

// The frames a scene shows for comparison: copies taken in the middle of it and at its end.
struct Frames {
    std::vector<Ref<Canvas>> taken;
    // Reading pixels back sends the waiting batch, so a take in the middle of a scene can add one
    // to its draw count.
    void take() { taken.push_back(CaptureFrame(nullptr)); }
    void take(Texture& target) { taken.push_back(target.createCanvas()); }
};

struct Scene {
    const char* name;
    // Runs twice on the same textures, so it must draw the same things each time and leave the
    // atlas and the other texture unchanged.
    std::function<void(Textures&, Frames&)> draw;
    // Includes the draw that the closing capture in DrawScene forces out.
    uint64_t batchedDraws;  // the OpenGL draws the batched path sends for it
};

void Sprites(Textures& t, int n, int step) {
    // The modulus keeps the 8 x 8 cell inside the window: at 320 x 240, step 37 puts sprite 9 at x
    // = 333 % 312 = 21 and y = 207. The single texture lets a whole call share one batch.
    for (int i = 0; i < n; ++i)
        DrawSubImage(*t.atlas.get(), Cell(i), (i * step) % (kWidth - 8), (i * 23) % (kHeight - 8),
                     kColorWhite);
}

void Lines(int n, int offset) {
    for (int i = 0; i < n; ++i) {
        int x = (i * 41 + offset) % kWidth, y = (i * 17 + offset) % kHeight;
        // Both offsets lie between -60 and 60, so lines point in many directions and may leave the
        // window. At i = 31 both are 0, which gives a line without length.
        int dx = (i % 9 - 4) * (i % 5 + 1) * 3, dy = (i % 7 - 3) * (i % 4 + 1) * 5;
        DrawLine(x, y, x + dx, y + dy, Shade(i), Shade(i + 3));
    }
}

// A rectangle shaded from four colours, and one reaching past the window's bottom right.
void ShadedRect(int i) {
    DrawRect(MakeRect((i * 17) % (kWidth - 40), (i * 11) % (kHeight - 40), 20 + i % 15, 20 + i % 9),
             Shade(i), Shade(i + 1), Shade(i + 2), Shade(i + 3));
}
void RectPastTheEdge(int i) {
    DrawRect(MakeRect(kWidth - 30 + i % 7, kHeight - 25 + i % 5, 60, 60), Shade(i + 4),
             Shade(i + 5), Shade(i + 6), Shade(i + 7));
}

// Transform operations on the renderer's current transform, as the script functions do them.
void Translate(double dx, double dy) {
    TransformStack& t = g_renderer.transforms();
    // The current transform is replaced by itself combined with the new step, so operations
    // accumulate until a pop, a clear or a plain set.
    t.set(t.current().translated(dx, dy));
}
void Rotate(double degrees) {
    TransformStack& t = g_renderer.transforms();
    t.set(t.current().rotated(degrees));
}
void Scale(double sx, double sy) {
    TransformStack& t = g_renderer.transforms();
    t.set(t.current().scaled(sx, sy));
}

// Every primitive type once, around the origin.
void Shapes(int i) {
    // Four primitive types, and a change of type ends a batch, so a call costs four draws.
    DrawPoint(0, 0, Shade(i));
    DrawLine(-10, -4, 12, 6, Shade(i), Shade(i + 1));
    DrawTriangle(-8, -8, 10, -6, 0, 9, Shade(i), Shade(i + 2), Shade(i + 4));
    DrawRect(MakeRect(-5, -5, 10, 7), Shade(i + 3), Shade(i + 4), Shade(i + 5), Shade(i + 6));
}

const Scene kScenes[] = {
    {"sprites from one atlas, empty draws between them",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 600; ++i) {
             DrawSubImage(*t.atlas.get(), Cell(i), (i * 37) % 300, (i * 23) % 220, kColorWhite);
             if (i % 10 == 0) {  // nothing drawn: the batch goes on
                 // A rectangle is untextured; if this empty one reached the batch it would split
                 // the sprites and raise the count above 1.
                 DrawRect(MakeRect(10, 10, 0, 5), kColorRed, kColorRed, kColorRed, kColorRed);
                 DrawSubImage(*t.atlas.get(), Rect{60, 0, 64, 7}, 0, 0, kColorWhite);
             }
         }
     },
     1},
    {"more sprites than one batch holds",
     [](Textures& t, Frames&) {
         // 4000 sprites of 4 vertices need two draws, so a batch must hold at least 8000 vertices
         // and fewer than 16000; a capacity outside that range changes the expected count.
         for (int i = 0; i < 4000; ++i)
             DrawSubImage(*t.atlas.get(), Rect{(i % 60), (i % 50), (i % 60) + 3, (i % 50) + 3},
                          (i * 7) % (kWidth - 4), (i * 13) % (kHeight - 4), Shade(i));
     },
     2},  // 16000 vertices
    {"alternating textures",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 100; ++i) {
             DrawImage(*t.other.get(), (i * 29) % 300, (i * 11) % 228, kColorWhite);
             DrawSubImage(*t.atlas.get(), Cell(i), (i * 31) % 312, (i * 19) % 232, kColorWhite);
         }
     },
     200},
    {"masks",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 256; ++i)
             DrawSubImage(*t.atlas.get(), Cell(i), (i * 19) % 312, (i * 7) % 232,
                          PackColor(i, 255 - i, i * 7, i));
         DrawImage(*t.atlas.get(), 200, 100, 0xFFFFFF00u);  // alpha 0 changes nothing
         DrawImage(*t.other.get(), 10, 200, kColorRed);
     },
     2},
    {"rects between sprites",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 50; ++i) {
             DrawSubImage(*t.atlas.get(), Cell(i), (i * 13) % 300, (i * 7) % 220, kColorWhite);
             DrawRect(MakeRect((i * 17) % 280, (i * 5) % 200, 5 + i % 30, 3 + i % 20), Shade(i),
                      Shade(i + 1), Shade(i + 2), Shade(i + 3));
         }
     },
     100},
    {"lines and points",
     [](Textures&, Frames&) {
         Lines(200, 0);
         DrawLine(5, 5, 5, 5, kColorWhite, kColorWhite);               // no length
         DrawLine(-20, 30, kWidth + 20, 35, kColorGreen, kColorBlue);  // beyond both edges
         DrawLine(100, 0, 100, kHeight - 1, kColorYellow, kColorRed);
         DrawLine(kWidth - 1, 50, 0, 50, kColorRed, kColorGreen);  // right to left
         // The points split the lines into two runs, which gives three draws.
         for (int i = 0; i < 256; ++i)
             DrawPoint((i * 53) % kWidth, (i * 31) % kHeight, PackColor(i, i, 255 - i, 255 - i));
         Lines(100, 7);
     },
     3},
    {"triangles",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 60; ++i) {
             int x = (i * 37) % 280, y = (i * 29) % 200;
             if (i % 2)  // both windings
                 DrawTriangle(x, y, x + 40, y + 5, x + 10, y + 35, Shade(i), Shade(i + 5),
                              Shade(i + 9));
             else
                 DrawTriangle(x, y, x + 10, y + 35, x + 40, y + 5, Shade(i), Shade(i + 5),
                              Shade(i + 9));
         }
         DrawTriangle(0, 0, 50, 50, 100, 100, kColorWhite, kColorWhite, kColorWhite);  // flat
         DrawTriangle(-50, 100, 200, kHeight + 60, 10, 300, kColorBlue, kColorRed, kColorGreen);
         for (int i = 0; i < 30; ++i) {  // coordinates past the image wrap around the texture
             int x = (i * 53) % 280, y = (i * 31) % 200;
             DrawTexturedTriangle(*t.other.get(), -5, -3, 40 + i, 2, 10, 30 + i, x, y, x + 45,
                                  y + 8, x + 5, y + 38, Shade(i));
         }
         // Untextured again after the textured run: the third draw, which must not pick up the
         // texture used by the second.
         DrawTriangle(150, 150, 160, 150, 150, 160, kColorRed, kColorRed, kColorRed);
     },
     3},
    {"quads of every shape",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 20; ++i) {
             int x = (i * 47) % 250, y = (i * 31) % 170;
             DrawImageQuad(*t.atlas.get(), x + 30, y, x + 60, y + 30, x + 30, y + 60, x, y + 30,
                           kColorWhite);  // rotated
             DrawImageQuad(*t.atlas.get(), x + 50, y, x, y, x, y + 40, x + 50, y + 40,
                           Shade(i));  // mirrored
             DrawSubImageQuad(*t.atlas.get(), Cell(i), x, y, x + 40, y + 40, x + 40, y, x, y + 40,
                              kColorWhite);  // crossed over itself
             DrawSubImageQuad(*t.atlas.get(), Cell(i + 3), x, y, x + 70, y + 10, x + 30, y + 25,
                              x + 5, y + 60, Shade(i + 1));  // not convex
         }
         for (int i = 0; i < 10; ++i)
             DrawRect(MakeRect(i * 30, 180 + i, 29, 50), Shade(i), kColorBlack, Shade(i + 4),
                      kColorWhite);
     },
     2},
    {"scissor changes mid-frame",
     [](Textures& t, Frames&) {
         Sprites(t, 200, 37);
         SetFrameScissor(MakeRect(40, 30, 100, 80));
         Sprites(t, 200, 41);
         SetFrameScissor(MakeRect(0, 100, 320, 40));
         Lines(100, 3);
         SetFrameScissor(MakeRect(200, 0, 0, 0));  // empty box
         // With an empty box these leave no pixels but are still batched and sent: the fourth
         // draw, forced out by the next scissor change.
         Sprites(t, 50, 13);
         SetFrameScissor(MakeRect(0, 0, kWidth, kHeight));
     },
     4},
    {"drawing after CloneFrame",
     [](Textures& t, Frames& frames) {
         Sprites(t, 300, 37);
         // Sends the first 300 sprites. The rectangle then ends the second run, the second take
         // sends the rectangle, and the closing capture sends the last image: four draws.
         frames.take();
         Sprites(t, 300, 43);
         DrawRect(MakeRect(0, 0, 100, 100), 0x80808080u, 0x80808080u, 0x80808080u, 0x80808080u);
         frames.take();
         DrawImage(*t.other.get(), 90, 90, kColorWhite);
     },
     4},
    {"ShowFrame in the middle",
     [](Textures& t, Frames&) {
         Sprites(t, 300, 37);
         ShowFrame();  // presents the sprites, clears the frame
         Sprites(t, 100, 11);
         DrawPoint(1, 1, kColorRed);
     },
     3},
    {"updating a texture between two draws of it",
     [](Textures& t, Frames&) {
         Ref<Texture> own = PatternTexture(40, 30, 5);
         Ref<Canvas> patch = Pattern(10, 10, 99);
         DrawImage(*own.get(), 10, 10, kColorWhite);
         DrawImage(*own.get(), 60, 10, kColorWhite);
         Rect region{5, 5, 14, 14};
         // The two images above must be sent before the update, or they would show the new pixels.
         // With the image after it and the two sprite runs, split by the second update, that makes
         // four draws.
         ASSERT_TRUE(own->updatePixels(patch.get(), &region));
         DrawImage(*own.get(), 110, 10, kColorWhite);
         // Updating a texture the batch does not draw leaves the batch alone.
         Sprites(t, 50, 37);
         ASSERT_TRUE(own->updatePixels(patch.get(), &region));  // another texture: sent too
         Sprites(t, 50, 17);
     },
     4},
    {"a texture released while its draw is batched",
     [](Textures& t, Frames&) {
         Ref<Texture> first = PatternTexture(40, 30, 11);
         for (int i = 0; i < 3; ++i) DrawImage(*first.get(), 20 + i * 45, 60, kColorWhite);
         // This drops the last reference while three images wait. They must be sent before the
         // texture is deleted, as a later draw would find the name gone or reused.
         first = Ref<Texture>();
         // The new texture may well get the released one's OpenGL name.
         Ref<Texture> second = PatternTexture(40, 30, 77);
         DrawImage(*second.get(), 20, 120, kColorWhite);
         Sprites(t, 20, 37);
     },
     3},
    {"a texture made while a batch waits",
     [](Textures& t, Frames& frames) {
         Sprites(t, 100, 37);
         frames.take();  // the atlas is bound now
         Sprites(t, 100, 29);
         Ref<Texture> made = PatternTexture(16, 16, 3);  // sends the batch, binds the new one
         // The new texture is bound now, so the renderer has to bind the atlas again; without that
         // these sprites would sample the 16 x 16 image.
         Sprites(t, 100, 17);
         DrawImage(*made.get(), 150, 150, kColorWhite);
     },
     4},
    {"sprites across the window's edges",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 200; ++i) {
             int x = (i * 37) % (kWidth + 24) - 12, y = (i * 23) % (kHeight + 24) - 12;
             DrawSubImage(*t.atlas.get(), Cell(i), x, y, i % 4 ? kColorWhite : Shade(i));
             if (i % 9 == 0)  // rotated, some of them across an edge
                 DrawImageQuad(*t.atlas.get(), x + 30, y, x + 60, y + 30, x + 30, y + 60, x, y + 30,
                               kColorWhite);
             if (i % 13 == 0)
                 DrawSubImageQuad(*t.atlas.get(), Cell(i), x + 40, y, x, y, x, y + 40, x + 40,
                                  y + 40, Shade(i));  // mirrored
         }
         DrawImage(*t.other.get(), kWidth - 20, kHeight - 12, kColorWhite);  // the last pixels
         // Of the 20 x 12 image just its last texel, (19, 11), falls on window pixel (0, 0).
         DrawImage(*t.other.get(), -19, -11, kColorWhite);                   // the first pixel
     },
     2},
    {"shaded rects across the edges in one run",
     [](Textures&, Frames&) {
         for (int i = 0; i < 40; ++i) {
             ShadedRect(i);
             // Adds one at i = 3, 13, 23 and 33. With the 40 shaded rectangles and the one over
             // the whole window, 45 rectangles share one draw.
             if (i % 10 == 3) RectPastTheEdge(i);
         }
         DrawRect(MakeRect(0, 0, kWidth, kHeight), 0x20202040u, 0x40202040u, 0x20402040u,
                  0x20204040u);  // the whole window
     },
     1},
    {"shaded rects with the same scissor box set again among them",
     [](Textures&, Frames&) {
         ShadedRect(1);
         ShadedRect(2);
         SetFrameScissor(MakeRect(0, 0, kWidth, kHeight));  // no change: the run goes on
         RectPastTheEdge(3);
         ShadedRect(4);
     },
     1},
    {"a texture made and updated among shaded rects",
     [](Textures&, Frames&) {
         ShadedRect(1);
         ShadedRect(2);
         Ref<Texture> made = PatternTexture(8, 8, 1);  // the run ends here
         RectPastTheEdge(3);
         ShadedRect(4);
         Ref<Canvas> patch = Pattern(8, 8, 2);
         ASSERT_TRUE(made->updatePixels(patch.get(), nullptr));  // and here
         ShadedRect(5);
         RectPastTheEdge(6);
     },
     3},
    {"sprites each turned by its own transform",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 300; ++i) {
             g_renderer.transforms().push();
             Translate((i * 37) % kWidth, (i * 23) % kHeight);
             // Steps of 7.5 degrees make a full turn every 48 sprites. Drawn at (-4, -4), the 8 x
             // 8 sprite is centred on its transform's origin.
             Rotate(i * 7.5);
             DrawSubImage(*t.atlas.get(), Cell(i), -4, -4, kColorWhite);
             g_renderer.transforms().pop();
         }
     },
     1},  // the transform is no state of the batch
    {"scaled, mirrored and turned shapes of every type",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 24; ++i) {
             g_renderer.transforms().push();
             Translate(20 + (i * 43) % (kWidth - 40), 20 + (i * 29) % (kHeight - 40));
             // Scale and rotation repeat after 12 rounds; i = 5, for instance, gives factors {1,
             // 1} and 90 + 30 = 120 degrees. One negative factor mirrors the shape and reverses
             // its winding. Four shapes, an image and a textured triangle make 6 draws a round, 24
             // x 6 = 144.
             const double factors[][2] = {{2, 2}, {3, 1}, {-1, 1}, {1, -2}, {0.5, 1.5}, {1, 1}};
             Scale(factors[i % 6][0], factors[i % 6][1]);
             Rotate(i % 4 * 90 + (i % 3) * 15);
             Shapes(i);
             DrawImage(*t.other.get(), -10, -6, Shade(i));
             DrawTexturedTriangle(*t.atlas.get(), 0, 0, 63, 0, 0, 63, -9, -9, 9, -9, -9, 9,
                                  kColorWhite);
             g_renderer.transforms().pop();
         }
     },
     144},
    {"fractional translations",
     [](Textures& t, Frames&) {
         for (int i = 0; i < 100; ++i) {
             g_renderer.transforms().set(Transform().translated(i * 0.37, i * 0.21));
             DrawSubImage(*t.atlas.get(), Cell(i), (i * 19) % (kWidth - 40), (i * 7) % (kHeight - 40),
                          kColorWhite);
         }
         // Half a pixel lies exactly between two whole positions, where the least difference in
         // rounding between the two ways of drawing would move a line.
         g_renderer.transforms().set(Transform().translated(0.5, 0.5));
         Lines(50, 3);
     },
     2},
    {"blend modes in turn",
     [](Textures& t, Frames&) {
         DrawRect(MakeRect(0, 0, kWidth, kHeight), 0x406080FFu, 0x804020FFu, 0x20A040FFu,
                  0xC0C0C0FFu);
         // Neighbouring entries differ, so the change of mode ends the batch each time. The first
         // one also differs from Alpha, in which the background was drawn.
         const BlendMode modes[] = {BlendMode::Add, BlendMode::Multiply, BlendMode::Replace,
                                    BlendMode::Alpha, BlendMode::Add};
         for (int m = 0; m < 5; ++m) {
             g_renderer.setBlendMode(modes[m]);
             for (int i = 0; i < 40; ++i) {
                 DrawSubImage(*t.atlas.get(), Cell(i + m * 7), (i * 37 + m * 11) % (kWidth - 8),
                              (i * 23 + m * 5) % (kHeight - 8), Shade(i + m));
                 // True for i = 0, 8, 16, 24 and 32: five rectangles cut the 40 sprites into six
                 // runs, hence 11 draws a mode and 1 + 5 x 11 = 56.
                 if (i % 8 == 0) ShadedRect(i + m);
             }
         }
         g_renderer.setBlendMode(BlendMode::Alpha);
     },
     56},  // 11 runs of sprites and rectangles in each mode, after the background
    {"the same blend mode set again among sprites",
     [](Textures& t, Frames&) {
         g_renderer.setBlendMode(BlendMode::Add);
         Sprites(t, 100, 37);
         g_renderer.setBlendMode(BlendMode::Add);  // no change: the batch goes on
         Sprites(t, 100, 29);
         g_renderer.setBlendMode(BlendMode::Alpha);
     },
     1},
    {"a render target drawn into, then drawn",
     [](Textures& t, Frames& frames) {
         Ref<Texture> target = PatternTexture(100, 60, 9);  // padded to 128 x 64
         Sprites(t, 50, 31);
         ASSERT_TRUE(SetRenderTarget(target.get()));
         Sprites(t, 80, 13);  // across the target's edges too
         Shapes(3);
         g_renderer.transforms().set(Transform().translated(50, 30).rotated(30));
         Shapes(5);
         DrawImage(*t.other.get(), -10, -10, kColorWhite);
         g_renderer.transforms().set(Transform());
         g_renderer.setBlendMode(BlendMode::Add);
         DrawImage(*t.other.get(), 70, 40, kColorWhite);
         g_renderer.setBlendMode(BlendMode::Alpha);
         // The target is deselected before it is read back and drawn as a texture. The draws are 1
         // for the window, 1 + 4 + 4 + 1 + 1 in the target and 2 after it: 14.
         ASSERT_TRUE(SetRenderTarget(nullptr));
         frames.take(*target.get());
         DrawImage(*target.get(), 30, 20, kColorWhite);
         Sprites(t, 50, 7);
     },
     14},
    {"every primitive type in turn",
     [](Textures& t, Frames&) {
         // Six draws a round, since each differs from its neighbours in type or texture: 30 x 6 =
         // 180.
         for (int i = 0; i < 30; ++i) {
             int x = (i * 43) % 280, y = (i * 37) % 200;
             DrawPoint(x, y, Shade(i));
             DrawLine(x, y, x + 30, y + 12, Shade(i), Shade(i + 1));
             DrawTriangle(x, y, x + 20, y + 3, x + 6, y + 25, Shade(i), Shade(i + 2), Shade(i + 4));
             DrawRect(MakeRect(x + 5, y + 5, 12, 9), Shade(i + 3), Shade(i + 3), Shade(i + 3),
                      Shade(i + 3));
             DrawImage(*t.other.get(), x + 10, y + 2, Shade(i + 6));
             DrawTexturedTriangle(*t.atlas.get(), 0, 0, 63, 0, 0, 63, x, y + 10, x + 30, y + 10, x,
                                  y + 40, kColorWhite);
         }
     },
     180},
};

class BatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VideoEnvironment::videoUp) GTEST_SKIP() << "SDL video cannot start here";
        ASSERT_TRUE(VideoEnvironment::windowOpen) << SDL_GetError();
        g_renderer.setImmediate(false);
        ClearWindow();
    }
    // g_renderer is shared by the tests, so one that ended in immediate mode must not pass that
    // on.
    void TearDown() override { g_renderer.setImmediate(false); }
};

bool SameBytes(const Canvas* a, const Canvas* b) {
    // The sizes are compared before memcmp, which could otherwise read past the smaller canvas. A
    // null on either side counts as different.
    return a && b && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           std::memcmp(a->getPixels(), b->getPixels(), size_t(a->getPixelCount()) * 4) == 0;
}

int CountDrawnPixels(const Canvas* c) {
    int n = 0;
    for (int32_t i = 0; i < c->getPixelCount(); ++i) n += c->getPixelByIndex(i) != kColorBlack;
    return n;
}

// The first pixel where the frames differ, for the failure message.
std::string FirstDifference(const Canvas* a, const Canvas* b) {
    for (int32_t y = 0; y < a->getHeight(); ++y)
        for (int32_t x = 0; x < a->getWidth(); ++x)
            if (a->getPixel(x, y) != b->getPixel(x, y)) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): immediate %08X, batched %08X", x, y,
                              a->getPixel(x, y), b->getPixel(x, y));
                return text;
            }
    return "none";
}

struct SceneRun {
    std::vector<Ref<Canvas>> frames;
    uint64_t primitives, draws;
};

SceneRun DrawScene(const Scene& scene, Textures& textures, bool immediate) {
    g_renderer.setImmediate(immediate);
    ClearWindow();
    // Read after the mode switch and the clear, so draws those may send are not charged to the
    // scene.
    Renderer::Counts before = g_renderer.counts();
    Frames frames;
    scene.draw(textures, frames);
    // The closing capture sends what still waits, so it has to come before the second reading of
    // the counters; otherwise the last batch would be missing.
    frames.take();
    Renderer::Counts after = g_renderer.counts();
    // Resets shared state even when an ASSERT inside a scene returned from its lambda early;
    // otherwise the next run would start with that scene's transform, blend mode or target.
    // ClearWindow takes care of the scissor box.
    g_renderer.transforms().clear();
    g_renderer.setBlendMode(BlendMode::Alpha);
    SetRenderTarget(nullptr);
    return SceneRun{frames.taken, after.primitives - before.primitives, after.draws - before.draws};
}

TEST_F(BatchTest, EverySceneHasTheSamePixelsBothWays) {
    Textures textures{PatternTexture(64, 64, 0), PatternTexture(20, 12, 40)};
    ASSERT_TRUE(textures.atlas && textures.other);
    for (const Scene& scene : kScenes) {
        SCOPED_TRACE(scene.name);
        SceneRun immediate = DrawScene(scene, textures, true);
        SceneRun batched = DrawScene(scene, textures, false);
        EXPECT_EQ(immediate.primitives, batched.primitives);
        EXPECT_EQ(immediate.primitives, immediate.draws);  // one glBegin/glEnd each
        EXPECT_EQ(scene.batchedDraws, batched.draws);
        // Fatal, because the loop below indexes both lists with the same i.
        ASSERT_EQ(immediate.frames.size(), batched.frames.size());
        for (size_t i = 0; i < immediate.frames.size(); ++i) {
            const Canvas* a = immediate.frames[i].get();
            const Canvas* b = batched.frames[i].get();
            ASSERT_TRUE(a && b);
            // Guards against two blank frames passing as equal.
            EXPECT_GT(CountDrawnPixels(a), 100) << "frame " << i << " shows nearly nothing";
            EXPECT_TRUE(SameBytes(a, b))
                << "frame " << i << " first differs at " << FirstDifference(a, b);
        }
    }
}

// Each action after one batched draw of a texture: whether it must send the batch first.
struct Trigger {
    const char* name;
    std::function<void(Ref<Texture>& drawn)> act;
    bool sends;
};

const Trigger kTriggers[] = {
    {"ShowFrame", [](Ref<Texture>&) { ShowFrame(); }, true},
    {"CaptureFrame",
     [](Ref<Texture>&) {
         // Inclusive corners make this one pixel, not an empty box.
         Rect one{0, 0, 0, 0};
         CaptureFrame(&one);
     },
     true},
    {"fullscreen set", [](Ref<Texture>&) { SetVideoWindowFullscreen(false); }, true},
    {"updatePixels of the drawn texture",
     [](Ref<Texture>& drawn) {
         Ref<Canvas> patch = Pattern(2, 2, 1);
         Rect region{0, 0, 1, 1};
         ASSERT_TRUE(drawn->updatePixels(patch.get(), &region));
     },
     true},
    {"release of the drawn texture", [](Ref<Texture>& drawn) { drawn = Ref<Texture>(); }, true},
    {"createCanvas of the drawn texture",
     [](Ref<Texture>& drawn) { drawn->createCanvas(); }, true},
    {"another texture made", [](Ref<Texture>&) { Ref<Texture> t = PatternTexture(4, 4, 2); }, true},
    {"SetFrameScissor to another box",
     [](Ref<Texture>&) { SetFrameScissor(MakeRect(0, 0, kWidth - 1, kHeight)); }, true},
    {"SetFrameScissor to the same box",
     [](Ref<Texture>&) { SetFrameScissor(MakeRect(0, 0, kWidth, kHeight)); }, false},
    {"SetFrameScissor with a negative size (refused)",
     [](Ref<Texture>&) { SetFrameScissor(MakeRect(0, 0, -5, 5)); }, false},
    {"GetFrameScissor", [](Ref<Texture>&) { GetFrameScissor(); }, false},
    {"window title set", [](Ref<Texture>&) { SetVideoWindowTitle("Orvane 2.0"); }, false},
    {"another blend mode", [](Ref<Texture>&) { g_renderer.setBlendMode(BlendMode::Add); }, true},
    {"the same blend mode", [](Ref<Texture>&) { g_renderer.setBlendMode(BlendMode::Alpha); }, false},
    {"a transform", [](Ref<Texture>&) { Translate(3, 4), Rotate(33), Scale(2, 1); }, false},
    {"transforms pushed and popped",
     [](Ref<Texture>&) {
         g_renderer.transforms().push();
         Rotate(90);
         g_renderer.transforms().pop();
     },
     false},
    {"the drawn texture made the render target",
     [](Ref<Texture>& drawn) {
         // The waiting draw belongs to the window and uses this very texture; it has to go out
         // before the texture becomes the target.
         ASSERT_TRUE(SetRenderTarget(drawn.get()));
         ASSERT_TRUE(SetRenderTarget(nullptr));  // nothing batched since: nothing sent
     },
     true},
    {"no render target set again", [](Ref<Texture>&) { ASSERT_TRUE(SetRenderTarget(nullptr)); }, false},
    {"the frame cleared", [](Ref<Texture>&) { g_renderer.clear(0x000000FFu); }, true},
};

TEST_F(BatchTest, WhatReadsOrChangesTheFrameSendsTheBatchFirst) {
    for (const Trigger& trigger : kTriggers) {
        SCOPED_TRACE(trigger.name);
        ClearWindow();
        // New for each trigger, since some change or release it. It is made before the draw, as
        // making a texture would send the batch.
        Ref<Texture> drawn = PatternTexture(8, 8, 4);
        DrawImage(*drawn.get(), 0, 0, kColorWhite);
        uint64_t before = g_renderer.counts().draws;
        trigger.act(drawn);
        EXPECT_EQ(trigger.sends ? before + 1 : before, g_renderer.counts().draws);
        // Triggers that send nothing leave a draw waiting; it goes out here, before the next
        // ClearWindow calls glClear directly.
        g_renderer.flush();
        g_renderer.transforms().clear();
        // Needed by the order of the table: the entry after the one that sets Add expects setting
        // Alpha to be no change.
        g_renderer.setBlendMode(BlendMode::Alpha);
    }
}

TEST_F(BatchTest, SwitchingToImmediateSendsTheBatch) {
    Ref<Texture> t = PatternTexture(8, 8, 4);
    DrawImage(*t.get(), 0, 0, kColorWhite);
    uint64_t before = g_renderer.counts().draws;
    g_renderer.setImmediate(true);
    EXPECT_EQ(before + 1, g_renderer.counts().draws);
    EXPECT_TRUE(g_renderer.isImmediate());
    // Immediate draws go out one by one, with texturing off between them: an untextured one
    // must not pick up the texture the batch left enabled.
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
    DrawImage(*t.get(), 0, 0, kColorWhite);
    EXPECT_EQ(before + 2, g_renderer.counts().draws);
    EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
}

// OpenGL binds texture 0 in place of a bound texture that is deleted; binding that name again
// later (names may be reused) must really bind it.
TEST_F(BatchTest, ABindingEndsWithTheTexturesDeletion) {
    Ref<Texture> t = PatternTexture(8, 8, 4);
    const uint32_t name = t->getName();
    DrawImage(*t.get(), 0, 0, kColorWhite);
    g_renderer.flush();
    t = Ref<Texture>();
    // A query that writes nothing would leave -1 and so not be taken for binding 0.
    GLint bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(0, bound);
    // If the renderer still remembered this name as bound it could skip the OpenGL call, and the
    // binding would stay 0.
    g_renderer.beginTextureWork(name);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLint(name), bound);
    g_renderer.deleteTexture(name);  // the object that binding made
}

// Needs no window, so it stands outside the fixture. Of the values tried, just the exact word
// selects immediate mode; a capital letter, a trailing space or an empty value leaves drawing
// batched. The variable has to be read anew on each call, as one process goes through six settings
// here.
TEST(DrawingMode, ChosenByTheEnvironment) {
    struct Case {
        const char* value;  // null: unset
        bool immediate;
    };
    const Case cases[] = {{nullptr, false}, {"immediate", true},  {"batched", false},
                          {"", false},      {"Immediate", false}, {"immediate ", false}};
    for (const Case& c : cases) {
        if (c.value)
            setenv("ORVANE_DRAWING", c.value, 1);
        else
            unsetenv("ORVANE_DRAWING");
        EXPECT_EQ(c.immediate, ImmediateDrawingRequested()) << (c.value ? c.value : "unset");
    }
    unsetenv("ORVANE_DRAWING");
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // InitGoogleTest has already removed its own flags, so argv[1] is the size. Both numbers are
    // required: a plain 320 matches one field and ends with the usage text and status 2.
    if (argc > 1 && std::sscanf(argv[1], "%dx%d", &kWidth, &kHeight) != 2) {
        std::fprintf(stderr, "usage: %s [WIDTHxHEIGHT]\n", argv[0]);
        return 2;
    }
    ::testing::AddGlobalTestEnvironment(new VideoEnvironment);
    return RUN_ALL_TESTS();
}
