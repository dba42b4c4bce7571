// Render targets in a real window: what is drawn into a texture is what the same draws give
// the frame at the same place, byte for byte; the texels beyond the image stay; the scissor
// box, transforms and clearing apply to the target; the target keeps its texture.
#include <functional>
#include <vector>
#include "gl_window.h"
#include "graphics/draw.h"
#include "graphics/drawing_state.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"

namespace {

using namespace gl_window;

// Checks drawing into textures by reading pixels back and comparing them with the window's frame
// or with exact colours. The usual path is that a canvas becomes a texture, SetRenderTarget sends
// the following draws into it, SetRenderTarget(nullptr) gives the frame back, and createCanvas
// reads the texels. The current target, scissor box, transforms and blend mode are state shared by
// all draws, so the order of calls decides where a draw lands and how it is cut. Scene supplies
// one fixed set of draws that can be run on the frame and on a target of the same size.
class RenderTargets : public gl_window::Test {};

// A translucent pattern: alpha varies, so blending shows in every channel.
Ref<Canvas> Pattern(int32_t w, int32_t h, int seed) {
    Ref<Canvas> c = NewCanvas(w, h);
    // Alpha stays within 64 to 255: the remainder is at most 191, as at (14, 9), where 14 * 13 + 9
    // = 191 gives 255.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            c->setPixel(x, y, PackColor(x * 5 + seed, y * 7 + seed, (x * y) & 255, 64 + (x * 13 + y) % 192));
    return c;
}

// Every pixel's alpha made 255.
void Opaque(Canvas* c) {
    // Alpha is the lowest byte of a packed colour, so 0x80000080 becomes 0x800000FF and the colour
    // channels stay as they are.
    for (int32_t i = 0; i < c->getPixelCount(); ++i) c->setPixelByIndex(i, c->getPixelByIndex(i) | 0xFFu);
}

// Alpha runs from 128 to 255, for example 157 for i = 1, so most shades let some of the pixels
// below show through.
uint32_t Shade(int i) { return PackColor(i * 37, 255 - i * 11, i * 73, 128 + (i * 29) % 128); }

// Draws of every kind, many across the edges of a target of w x h.
void Scene(int32_t w, int32_t h, Texture& sprites, Font& font) {
    for (int i = 0; i < 40; ++i) {
        // Positions run from -10 to w + 9 and from -10 to h + 9. With w = 100, i = 0 puts an
        // 8-pixel sprite wholly off the left side and i = 3 starts one at x = 101, past the right
        // side.
        const int32_t x = (i * 37) % (w + 20) - 10, y = (i * 23) % (h + 20) - 10;
        // Walks the 4 x 4 cells of 8 pixels at the sheet's top left; i = 5 takes column 1, row 1,
        // the texels 8 to 15 both ways. Every third sprite is tinted, the others keep their own
        // colours.
        DrawSubImage(sprites, Rect{(i % 4) * 8, (i / 4 % 4) * 8, (i % 4) * 8 + 7, (i / 4 % 4) * 8 + 7},
                     x, y, i % 3 ? kColorWhite : Shade(i));
        // The corners are the middles of the sides of a 30-pixel square, so the image is drawn as
        // a diamond with slanted edges.
        if (i % 5 == 0) DrawImageQuad(sprites, x + 15, y, x + 30, y + 15, x + 15, y + 30, x, y + 15, kColorWhite);
    }
    for (int i = 0; i < 30; ++i) {
        const int32_t x = (i * 41) % w, y = (i * 17) % h;
        // Lines start inside the target and end up to 28 pixels across and 27 down or up from
        // there, so some leave it: i = 0 goes from (0, 0) to (-28, -27).
        DrawLine(x, y, x + (i % 9 - 4) * 7, y + (i % 7 - 3) * 9, Shade(i), Shade(i + 3));
        DrawPoint((i * 53) % w, (i * 31) % h, Shade(i + 1));
    }
    // Edges at 45 degrees, where a pixel centre lies on the edge.
    DrawTriangle(5, 5, 25, 25, 5, 25, Shade(1), Shade(2), Shade(3));
    DrawTriangle(30, 5, 50, 5, 30, 25, Shade(4), Shade(5), Shade(6));
    DrawTriangle(w - 20, h - 30, w + 10, h - 5, w - 30, h + 10, Shade(7), Shade(8), Shade(9));
    DrawRect(MakeRect(w - 12, 3, 30, 10), Shade(1), Shade(2), Shade(3), Shade(4));
    DrawRect(MakeRect(2, h / 2, 20, 9), Shade(5), Shade(6), Shade(7), Shade(8));
    DrawTexturedTriangle(sprites, 0, 0, 31, 0, 0, 31, 40, 30, 70, 32, 42, 58, 0xFFFFFFC0u);
    const char text[] = "Target text";
    DrawText(font, text, sizeof text - 1, 3, h - 14, kColorYellow);
    DrawText(font, text, sizeof text - 1, w - 30, 12, kColorWhite);  // past the right edge
    // Turned and scaled.
    g_renderer.transforms().push();
    // The calls nest, so a point is scaled first, then turned, then moved to the middle of the
    // target. The push and pop around this keep the turn out of whatever is drawn next, such as
    // the second run of Scene.
    Translate(w / 2, h / 2), Rotate(30), Scale(1.5, 1.5);
    DrawSubImage(sprites, Rect{0, 0, 15, 15}, -8, -8, kColorWhite);
    DrawRect(MakeRect(10, -4, 12, 8), Shade(3), Shade(3), Shade(3), Shade(3));
    g_renderer.transforms().pop();
}

TEST_F(RenderTargets, DrawsGiveTheFramesPixels) {
    Ref<Canvas> spriteCanvas = Pattern(32, 32, 3);
    Ref<Texture> sprites = CreateTexture(spriteCanvas.get());
    Ref<Font> font = DefaultFont(12);
    ASSERT_TRUE(sprites && font);
    struct Size {
        int32_t w, h;
    };
    // No size exceeds the window, because the reference picture is captured from it. 100 x 60
    // leaves padding in its texture, 64 x 64 is a power of two both ways, and the others try the
    // full window, odd sizes and a tall, narrow image.
    const Size sizes[] = {{100, 60}, {64, 64}, {width, height}, {width - 1, height - 3}, {37, 150}};
    for (bool immediate : {false, true}) {
        for (const Size& s : sizes) {
            SCOPED_TRACE(testing::Message() << s.w << " x " << s.h << (immediate ? " immediate" : " batched"));
            reset();
            g_renderer.setImmediate(immediate);
            Scene(s.w, s.h, *sprites.get(), *font.get());
            Rect section = MakeRect(0, 0, s.w, s.h);
            Ref<Canvas> frame = CaptureFrame(&section);
            // Two empty pictures would also compare equal, so the scene must have left a real
            // number of lit pixels.
            ASSERT_GT(CountNotBlack(frame.get()), 500);

            Ref<Canvas> start = Pattern(s.w, s.h, 11);  // what the target held is cleared
            Ref<Texture> target = CreateTexture(start.get());
            ASSERT_TRUE(SetRenderTarget(target.get()));
            // Translucent draws mix with what lies below them, so the target needs the same black
            // ground as the frame; left in place, the start pattern would show through.
            g_renderer.clear(kColorBlack);
            Scene(s.w, s.h, *sprites.get(), *font.get());
            ASSERT_TRUE(SetRenderTarget(nullptr));
            Ref<Canvas> drawn = target->createCanvas();
            // The window keeps no alpha; the target does (the blend tests check it).
            Opaque(drawn.get());
            EXPECT_TRUE(SameBytes(drawn.get(), frame.get()))
                << "first at " << FirstDifference(drawn.get(), frame.get());
        }
    }
}

// The whole OpenGL texture, padding included, top row first.
Ref<Canvas> AllTexels(Texture& t) {
    // The canvas takes the texture's padded size, not the image's: glGetTexImage writes the whole
    // level, and a canvas of the image's size would be overrun.
    Ref<Canvas> c = NewCanvas(t.getTextureWidth(), t.getTextureHeight());
    g_renderer.beginTextureWork(t.getName());
    // Reads whichever texture is bound to GL_TEXTURE_2D, so the call before it must leave this one
    // bound. Four bytes per pixel keep the rows packed under GL's default alignment.
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, c->getPixels());
    return c;
}

TEST_F(RenderTargets, TexelsBeyondTheImageStayOpaqueBlack) {
    Ref<Canvas> start = Pattern(100, 60, 1);
    Ref<Texture> target = CreateTexture(start.get());
    // The 100 x 60 image leaves 28 columns at the right and 4 rows below it as padding.
    ASSERT_EQ(128, target->getTextureWidth());
    ASSERT_EQ(64, target->getTextureHeight());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    // Covers every texel of the 128 x 64 texture if nothing cuts it, so a leak would leave red in
    // the padding.
    DrawRect(MakeRect(-50, -50, 400, 400), kColorRed, kColorRed, kColorRed, kColorRed);
    // Row 62 lies below the image's last row, 59, but still inside the texture.
    DrawLine(0, 62, 127, 62, kColorWhite, kColorWhite);
    SetFrameScissor(MakeRect(0, 0, 500, 500));  // larger than the texture: cut to the image
    // glClear is bounded by the scissor box and not by the viewport, so only a box cut to the
    // image keeps blue out of the padding.
    g_renderer.clear(kColorBlue);
    ASSERT_TRUE(SetRenderTarget(nullptr));
    Ref<Canvas> texels = AllTexels(*target.get());
    int outside = 0, blue = 0;
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 128; ++x) {
            const bool inImage = x < 100 && y < 60;
            if (!inImage) outside += texels->getPixel(x, y) == kColorBlack;
            if (inImage) blue += texels->getPixel(x, y) == kColorBlue;
        }
    // 8192 texels less the image's 6000 leave 2192, and each of them must still be black; one
    // stray texel breaks the equality.
    EXPECT_EQ(128 * 64 - 100 * 60, outside);
    EXPECT_EQ(100 * 60, blue);
}

TEST_F(RenderTargets, ScissorAndTransformApplyAsToTheFrame) {
    // The same calls run once for the frame and once for the target, so any difference comes from
    // where they draw.
    auto draw = [] {
        SetFrameScissor(MakeRect(10, 5, 40, 30));
        Translate(30, 20);
        Rotate(90);
        DrawRect(MakeRect(-25, -25, 50, 30), kColorRed, kColorGreen, kColorBlue, kColorWhite);
        // Drops the move and turn so that the line runs straight along row 20. It crosses the full
        // width, but the box lets only columns 10 to 49 through.
        g_renderer.transforms().clear();
        DrawLine(0, 20, 99, 20, kColorYellow, kColorYellow);
    };
    draw();
    Rect section = MakeRect(0, 0, 100, 60);
    Ref<Canvas> frame = CaptureFrame(&section);
    reset();
    Ref<Canvas> start = NewCanvas(100, 60);  // opaque black, as the cleared frame
    Ref<Texture> target = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    draw();
    const Rect box = GetFrameScissor();  // in the target's pixels
    // Corners are inclusive: 40 pixels from x = 10 end at 49, and 30 rows from y = 5 end at 34.
    EXPECT_EQ(10, box.x1);
    EXPECT_EQ(5, box.y1);
    EXPECT_EQ(49, box.x2);
    EXPECT_EQ(34, box.y2);
    ASSERT_TRUE(SetRenderTarget(nullptr));
    Ref<Canvas> drawn = target->createCanvas();
    EXPECT_TRUE(SameBytes(drawn.get(), frame.get())) << FirstDifference(drawn.get(), frame.get());
    // Only the box was drawn: the rectangle turned about (30, 20) reaches far beyond it.
    int lit = 0, litInside = 0;
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 100; ++x) {
            const bool on = drawn->getPixel(x, y) != kColorBlack;
            lit += on;
            litInside += on && x >= 10 && x < 50 && y >= 5 && y < 35;
        }
    // The box holds 1200 pixels; this lower bound keeps the next check from passing on an empty
    // picture.
    EXPECT_GT(lit, 500);
    EXPECT_EQ(lit, litInside);
}

TEST_F(RenderTargets, ClearFillsTheTargetInsideTheScissorBox) {
    Ref<Canvas> start = Pattern(20, 10, 4);
    Ref<Texture> target = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    g_renderer.clear(0x00000000u);  // ClearRenderTarget's default
    SetFrameScissor(MakeRect(2, 3, 5, 4));
    // Clearing replaces texels without blending, so the low alpha 0x28 must come back exactly as
    // given.
    g_renderer.clear(0x0A141E28u);
    // Asks for columns 15 to 34 and rows 8 to 27; the 20 x 10 image leaves columns 15 to 19 and
    // rows 8 and 9.
    SetFrameScissor(MakeRect(15, 8, 20, 20));  // cut to the image
    g_renderer.clear(kColorGreen);
    ASSERT_TRUE(SetRenderTarget(nullptr));
    Ref<Canvas> c = target->createCanvas();
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 20; ++x) {
            uint32_t expected = 0x00000000u;
            if (x >= 2 && x < 7 && y >= 3 && y < 7) expected = 0x0A141E28u;
            if (x >= 15 && y >= 8) expected = kColorGreen;
            EXPECT_EQ(expected, c->getPixel(x, y)) << x << ", " << y;
        }
}

TEST_F(RenderTargets, ATargetDrawnIntoTheFrameShowsWhatWasDrawnIntoIt) {
    Ref<Canvas> start = NewCanvas(50, 40);
    start->fill(0x204060FFu);
    Ref<Texture> target = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    // Fills rows 5 to 14 of 40. Shown upside down they would be rows 25 to 34, so the pixel checks
    // below also catch a flipped image.
    DrawRect(MakeRect(5, 5, 10, 10), kColorRed, kColorRed, kColorRed, kColorRed);
    DrawLine(0, 30, 49, 30, kColorYellow, kColorYellow);
    ASSERT_TRUE(SetRenderTarget(nullptr));
    DrawImage(*target.get(), 30, 40, kColorWhite);
    Ref<Canvas> read = target->createCanvas();
    // The section starts where the image was drawn, so a pixel of the capture has the same
    // coordinates as in the target.
    Rect section = MakeRect(30, 40, 50, 40);
    Ref<Canvas> shown = CaptureFrame(&section);
    EXPECT_TRUE(SameBytes(read.get(), shown.get())) << FirstDifference(shown.get(), read.get());
    EXPECT_EQ(kColorRed, shown->getPixel(5, 5));
    EXPECT_EQ(kColorRed, shown->getPixel(14, 14));
    EXPECT_EQ(0x204060FFu, shown->getPixel(15, 15));
    EXPECT_EQ(kColorYellow, shown->getPixel(20, 30));
}

TEST_F(RenderTargets, EachTargetHasAScissorBoxOfItsOwn) {
    SetFrameScissor(MakeRect(5, 6, 7, 8));
    Ref<Canvas> start = NewCanvas(30, 20);
    Ref<Texture> a = CreateTexture(start.get());
    Ref<Texture> b = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(a.get()));
    const Rect whole = GetFrameScissor();
    EXPECT_EQ(0, whole.x1);
    EXPECT_EQ(0, whole.y1);
    EXPECT_EQ(29, whole.x2);
    EXPECT_EQ(19, whole.y2);
    // Narrows the box of a, so that b would report 2 instead of 29 if it took over the box of the
    // target before it.
    SetFrameScissor(MakeRect(1, 1, 2, 2));
    ASSERT_TRUE(SetRenderTarget(b.get()));  // a new target: its whole image
    EXPECT_EQ(29, GetFrameScissor().x2);
    ASSERT_TRUE(SetRenderTarget(nullptr));  // the frame's box is back
    const Rect frame = GetFrameScissor();
    EXPECT_EQ(5, frame.x1);
    EXPECT_EQ(6, frame.y1);
    EXPECT_EQ(11, frame.x2);
    EXPECT_EQ(13, frame.y2);
}

TEST_F(RenderTargets, ATargetLargerThanTheFrameIsDrawnWhole) {
    Ref<Canvas> start = NewCanvas(width + 80, height + 60);
    Ref<Texture> target = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    // Lies wholly past the frame's right and bottom edges, so a viewport or scissor box still
    // sized for the window would cut it away.
    DrawRect(MakeRect(width + 10, height + 10, 20, 20), kColorRed, kColorRed, kColorRed, kColorRed);
    DrawPoint(width + 79, height + 59, kColorGreen);
    ASSERT_TRUE(SetRenderTarget(nullptr));
    Ref<Canvas> c = target->createCanvas();
    EXPECT_EQ(kColorRed, c->getPixel(width + 10, height + 10));
    EXPECT_EQ(kColorRed, c->getPixel(width + 29, height + 29));
    // One pixel left of the rectangle, and below that one pixel right of it, since its columns end
    // at width + 29.
    EXPECT_EQ(kColorBlack, c->getPixel(width + 9, height + 10));
    EXPECT_EQ(kColorBlack, c->getPixel(width + 30, height + 29));
    EXPECT_EQ(kColorGreen, c->getPixel(width + 79, height + 59));
}

TEST_F(RenderTargets, TheTargetKeepsATextureReleasedElsewhere) {
    Ref<Canvas> start = NewCanvas(8, 8);
    Ref<Texture> texture = CreateTexture(start.get());
    // The plain pointer holds no reference. It stays usable after texture.reset() only while the
    // render target keeps the texture, and must not be followed once the target is given up.
    Texture* raw = texture.get();
    ASSERT_TRUE(SetRenderTarget(raw));
    // One reference is held by the variable and one by the render target.
    EXPECT_EQ(2, raw->refCount());
    texture.reset();  // the script's last instance goes
    EXPECT_EQ(raw, GetRenderTarget());
    EXPECT_EQ(1, raw->refCount());
    DrawPoint(3, 4, kColorBlue);
    Ref<Canvas> c = raw->createCanvas();
    EXPECT_EQ(kColorBlue, c->getPixel(3, 4));
    ASSERT_TRUE(SetRenderTarget(nullptr));  // the texture goes now
    EXPECT_EQ(nullptr, GetRenderTarget());
    // With the texture gone, drawing must reach the frame again.
    DrawPoint(1, 1, kColorRed);
    Rect one = MakeRect(1, 1, 1, 1);
    EXPECT_EQ(kColorRed, CaptureFrame(&one)->getPixel(0, 0));
}

TEST_F(RenderTargets, SwitchingBetweenTargetsAndTheFrame) {
    Ref<Canvas> start = NewCanvas(8, 8);
    Ref<Texture> a = CreateTexture(start.get());
    Ref<Texture> b = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(a.get()));
    DrawPoint(1, 1, kColorRed);
    ASSERT_TRUE(SetRenderTarget(b.get()));
    DrawPoint(2, 2, kColorGreen);
    ASSERT_TRUE(SetRenderTarget(b.get()));  // the same again changes nothing
    DrawPoint(3, 3, kColorBlue);
    ASSERT_TRUE(SetRenderTarget(nullptr));
    DrawPoint(4, 4, kColorYellow);
    Ref<Canvas> ca = a->createCanvas(), cb = b->createCanvas();
    Rect section = MakeRect(0, 0, 8, 8);
    Ref<Canvas> frame = CaptureFrame(&section);
    // Each row lists what one surface holds at (1, 1) to (4, 4). Every point was drawn into a
    // single surface, so a draw that reaches the wrong one fails in two rows.
    const struct {
        const Canvas* canvas;
        uint32_t p1, p2, p3, p4;
    } expected[] = {{ca.get(), kColorRed, kColorBlack, kColorBlack, kColorBlack},
                    {cb.get(), kColorBlack, kColorGreen, kColorBlue, kColorBlack},
                    {frame.get(), kColorBlack, kColorBlack, kColorBlack, kColorYellow}};
    for (const auto& e : expected) {
        EXPECT_EQ(e.p1, e.canvas->getPixel(1, 1));
        EXPECT_EQ(e.p2, e.canvas->getPixel(2, 2));
        EXPECT_EQ(e.p3, e.canvas->getPixel(3, 3));
        EXPECT_EQ(e.p4, e.canvas->getPixel(4, 4));
    }
}

TEST_F(RenderTargets, CaptureReadsTheFrameWhileATargetIsSet) {
    DrawPoint(0, 0, kColorRed);
    Ref<Canvas> start = NewCanvas(4, 4);
    start->fill(kColorGreen);
    Ref<Texture> target = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    DrawPoint(1, 1, kColorBlue);
    Rect section = MakeRect(0, 0, 2, 2);
    Ref<Canvas> frame = CaptureFrame(&section);
    // The target holds green at (0, 0) and blue at (1, 1), so red and black can only come from the
    // frame.
    EXPECT_EQ(kColorRed, frame->getPixel(0, 0));
    EXPECT_EQ(kColorBlack, frame->getPixel(1, 1));
    DrawPoint(2, 2, kColorBlue);  // drawing goes on into the target
    ASSERT_TRUE(SetRenderTarget(nullptr));
    Ref<Canvas> c = target->createCanvas();
    EXPECT_EQ(kColorBlue, c->getPixel(1, 1));
    EXPECT_EQ(kColorBlue, c->getPixel(2, 2));
    EXPECT_EQ(kColorGreen, c->getPixel(0, 0));
}

// Switching fullscreen keeps the context (SDL on X11 does not make a new one): the target
// and its texture go on working.
TEST_F(RenderTargets, FullscreenSwitchesKeepTheTarget) {
    Ref<Canvas> start = NewCanvas(8, 8);
    Ref<Texture> target = CreateTexture(start.get());
    ASSERT_TRUE(SetRenderTarget(target.get()));
    DrawPoint(1, 1, kColorRed);
    // Points are drawn before, between and after the two switches, so a loss at either one shows
    // as a missing pixel.
    SetVideoWindowFullscreen(true);
    DrawPoint(2, 2, kColorGreen);
    SetVideoWindowFullscreen(false);
    DrawPoint(3, 3, kColorBlue);
    EXPECT_EQ(target.get(), GetRenderTarget());
    ASSERT_TRUE(SetRenderTarget(nullptr));
    Ref<Canvas> c = target->createCanvas();
    EXPECT_EQ(kColorRed, c->getPixel(1, 1));
    EXPECT_EQ(kColorGreen, c->getPixel(2, 2));
    EXPECT_EQ(kColorBlue, c->getPixel(3, 3));
}

}  // namespace

namespace {

// What a game leaves behind is undone for whoever draws after it.
TEST_F(RenderTargets, ResetDrawingStateUndoesWhatTheGameLeft) {
    Ref<Canvas> start = NewCanvas(8, 8);
    Ref<Texture> target = CreateTexture(start.get());
    // Set before the target, so this narrows the frame's own box; the reset has to widen that one,
    // not just leave the target.
    SetFrameScissor(MakeRect(1, 1, 2, 2));
    ASSERT_TRUE(SetRenderTarget(target.get()));
    g_renderer.transforms().push();
    Translate(100, 100);
    g_renderer.setBlendMode(BlendMode::Add);
    ResetDrawingState();
    EXPECT_EQ(nullptr, GetRenderTarget());
    EXPECT_EQ(BlendMode::Alpha, g_renderer.blendMode());
    EXPECT_TRUE(g_renderer.transforms().current().isIdentity());
    EXPECT_EQ(0, g_renderer.transforms().depth());
    const Rect box = GetFrameScissor();
    EXPECT_EQ(width - 1, box.x2);
    EXPECT_EQ(height - 1, box.y2);
    // The last pixel of the window shows only if the box is whole again and the move by 100 is
    // gone. Red 255 at alpha 128 over black gives 128, or 0x80, and the capture reads as opaque.
    DrawPoint(width - 1, height - 1, 0xFF000080u);
    Rect corner = MakeRect(width - 1, height - 1, 1, 1);
    EXPECT_EQ(0x800000FFu, CaptureFrame(&corner)->getPixel(0, 0));  // alpha blended, in the frame
}

}  // namespace
