// Transforms in a real window, pixel for pixel: turned, scaled and mirrored images against
// frames worked out by hand, and the identity and whole-pixel translations against the same
// draws made without a transform.
#include <functional>
#include <vector>
#include "gl_window.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"

namespace {

using namespace gl_window;

class TransformPixels : public gl_window::Test {};

// An image of 7 x 5 distinct pixels drawn at (0, 0) through a transform; where each frame
// pixel should come from (image pixel (i, j), false for the background).
struct ImageCase {
    const char* name;
    // Runs after reset() and before an image is drawn at (0, 0), so it alone decides where the
    // image lands.
    std::function<void()> transform;
    // The inverse mapping, frame to image. Going this way settles each frame pixel once, so a
    // scaled image has no gaps in its expectation. i and j are written even when the answer is
    // false, and the caller reads them only on true.
    std::function<bool(int32_t x, int32_t y, int32_t* i, int32_t* j)> source;
};

// Unequal sides make a quarter turn show in the outline as well: the turned image is 5 wide and 7
// high.
constexpr int32_t kImageWidth = 7, kImageHeight = 5;

bool InImage(int32_t i, int32_t j) { return i >= 0 && i < kImageWidth && j >= 0 && j < kImageHeight; }

// Integer division rounding down, for the inverse of a scale.
int32_t FloorDiv(int32_t a, int32_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// Where an axis is reversed, image pixel i fills the span from -i - 1 to -i, so its frame pixel is
// 100 - 1 - i. That is why the reversed cases count from 99 and 49 while the others subtract 100
// and 50.
const std::vector<ImageCase> kImageCases = {
    {"translated", [] { Translate(100, 50); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = x - 100, *j = y - 50;
         return InImage(*i, *j);
     }},
    // Clockwise: the image's top row becomes the right-hand column, read downward.
    {"turned 90 degrees about the translated origin", [] { Translate(100, 50), Rotate(90); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = y - 50, *j = 99 - x;
         // Image pixel (0, 0) lands on (99, 50), the end of the top row (6, 0) on (99, 56), and
         // the bottom row's start (0, 4) on (95, 50).
         return InImage(*i, *j);
     }},
    {"turned 180 degrees", [] { Translate(100, 50), Rotate(180); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = 99 - x, *j = 49 - y;
         return InImage(*i, *j);
     }},
    {"turned 270 degrees", [] { Translate(100, 50), Rotate(270); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = 49 - y, *j = x - 100;
         // The top row becomes the left-hand column, read upward: (0, 0) lands on (100, 49) and
         // (6, 0) on (100, 43).
         return InImage(*i, *j);
     }},
    {"turned -90 degrees is 270", [] { Translate(100, 50), Rotate(-90); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = 49 - y, *j = x - 100;
         return InImage(*i, *j);
     }},
    {"four quarter turns are none", [] { Translate(100, 50), Rotate(90), Rotate(90), Rotate(90), Rotate(90); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = x - 100, *j = y - 50;
         return InImage(*i, *j);
     }},
    // Each pixel doubled.
    {"scaled 2x", [] { Translate(100, 50), Scale(2, 2); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = FloorDiv(x - 100, 2), *j = FloorDiv(y - 50, 2);
         // Rounding down matters just outside the image: frame column 99 gives -1 and is
         // background, where plain division would give 0 and widen the image by a column.
         return InImage(*i, *j);
     }},
    {"scaled 3x across, 2x down", [] { Translate(100, 50), Scale(3, 2); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = FloorDiv(x - 100, 3), *j = FloorDiv(y - 50, 2);
         return InImage(*i, *j);
     }},
    {"mirrored", [] { Translate(100, 50), Scale(-1, 1); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = 99 - x, *j = y - 50;
         // The image lies to the left of the translated origin, in columns 93 to 99, with its
         // first column at 99.
         return InImage(*i, *j);
     }},
    {"upside down", [] { Translate(100, 50), Scale(1, -1); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = x - 100, *j = 49 - y;
         return InImage(*i, *j);
     }},
    // Scaled first (the last operation acts first), then turned: 14 x 10 turned clockwise.
    {"translated, turned, scaled", [] { Translate(100, 50), Rotate(90), Scale(2, 2); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = FloorDiv(y - 50, 2), *j = FloorDiv(99 - x, 2);
         // Image pixel (0, 0) fills columns 98 and 99 of rows 50 and 51; the whole image takes
         // columns 90 to 99 and rows 50 to 63.
         return InImage(*i, *j);
     }},
    // Turned first, then scaled along the frame's axes: 10 wide, 7 high.
    {"translated, scaled, turned", [] { Translate(100, 50), Scale(2, 1), Rotate(90); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = y - 50, *j = FloorDiv(99 - x, 2);
         // Only the frame's x axis is doubled, and after the turn that axis carries the image's
         // rows. Hence j is halved and i is not: columns 90 to 99, rows 50 to 56.
         return InImage(*i, *j);
     }},
    {"a translation after the turn moves along the turned axes",
     [] { Translate(100, 50), Rotate(90), Translate(10, 3); },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = y - 60, *j = 96 - x;
         // The clockwise turn sends the step (10, 3) to (-3, 10), so the origin moves from (100,
         // 50) to (97, 60). Reversed columns then count from 96.
         return InImage(*i, *j);
     }},
    {"a pushed and popped turn leaves the translation",
     [] {
         Translate(100, 50);
         // The push comes after the translation, so the pop brings the translation back and drops
         // the turn and the scale. Had either survived, the frame would not match the plain
         // translated image.
         g_renderer.transforms().push();
         Rotate(90), Scale(5, 5);
         g_renderer.transforms().pop();
     },
     [](int32_t x, int32_t y, int32_t* i, int32_t* j) {
         *i = x - 100, *j = y - 50;
         return InImage(*i, *j);
     }},
};

TEST_F(TransformPixels, ImagesTurnScaleAndMirrorOntoWholePixels) {
    // Since the pixels differ from one another, a swapped or shifted row or column changes the
    // frame instead of passing unnoticed.
    Ref<Canvas> image = Distinct(kImageWidth, kImageHeight);
    Ref<Texture> texture = CreateTexture(image.get());
    ASSERT_TRUE(texture);
    for (bool immediate : {false, true}) {
        for (const ImageCase& c : kImageCases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(immediate ? "immediate" : "batched");
            // The expected positions assume that the case's operations start from no transform.
            // Without this step, the translation of one case would carry over into the next.
            reset();
            g_renderer.setImmediate(immediate);
            c.transform();
            // The mask multiplies the texels, so white leaves the image's own colours to compare.
            DrawImage(*texture.get(), 0, 0, kColorWhite);
            Ref<Canvas> frame = Frame();
            // Pixels without a source are left as the new canvas has them, so the comparison
            // relies on a new canvas matching the cleared frame.
            Ref<Canvas> expected = NewCanvas(width, height);
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x) {
                    int32_t i = 0, j = 0;
                    if (c.source(x, y, &i, &j)) expected->setPixel(x, y, image->getPixel(i, j));
                }
            // The whole frame is compared, not just the image's area, so stray pixels elsewhere
            // fail the case too.
            EXPECT_TRUE(SameBytes(frame.get(), expected.get()))
                << "first at " << FirstDifference(frame.get(), expected.get());
        }
    }
}

// Everything the engine draws, at an offset: every primitive type, shaded and textured,
// images, sections, quads and text, some of it across the window's edges.
void Scene(int32_t dx, int32_t dy, Texture& image, Font& font) {
    // Only positions in the frame are shifted. Source rectangles and texel coordinates below are
    // passed as they are, since a transform does not move them either.
    auto x = [dx](int32_t v) { return v + dx; };
    auto y = [dy](int32_t v) { return v + dy; };
    for (int i = 0; i < 20; ++i) DrawPoint(x(5 + i * 3), y(5 + i % 4), PackColor(i * 12, 255, 100, 255));
    DrawLine(x(10), y(20), x(120), y(60), kColorRed, kColorBlue);
    DrawLine(x(130), y(10), x(130), y(90), kColorGreen, kColorGreen);
    DrawLine(x(-20), y(100), x(350), y(110), kColorYellow, kColorWhite);
    DrawTriangle(x(20), y(70), x(60), y(110), x(20), y(110), kColorRed, kColorGreen, kColorBlue);
    // The lowest byte of a packed colour is its alpha. With 0xC0 there the triangle is
    // translucent, which brings blending into the comparison.
    DrawTriangle(x(70), y(70), x(110), y(75), x(80), y(120), 0x80FF80C0u, 0xFF8080C0u, 0x8080FFC0u);
    DrawRect(MakeRect(x(140), y(20), 40, 30), kColorRed, kColorGreen, kColorBlue, kColorWhite);
    DrawRect(MakeRect(x(290), y(200), 60, 60), 0x40A0E0FFu, 0x40A0E0FFu, 0x40A0E0FFu, 0x40A0E0FFu);
    DrawImage(image, x(190), y(20), kColorWhite);
    // At no offset, image columns 0 to 2 fall outside the left edge and columns 3 to 6 land on
    // frame columns 0 to 3, so clipping must agree between the two ways of moving.
    DrawImage(image, x(-3), y(130), 0xFF8040C0u);
    // Rect corners are inclusive: this takes 4 x 3 pixels.
    DrawSubImage(image, Rect{2, 1, 5, 3}, x(200), y(60), kColorWhite);
    DrawImageQuad(image, x(230), y(70), x(260), y(90), x(240), y(120), x(215), y(100), kColorWhite);
    // Here 3 x 3 image pixels stretch over 40 x 40, a scale that is not whole, so the choice of
    // texel at each boundary must agree as well.
    DrawSubImageQuad(image, Rect{0, 0, 3, 3}, x(150), y(130), x(190), y(130), x(190), y(170),
                     x(150), y(170), kColorWhite);
    DrawTexturedTriangle(image, 0, 0, 6, 0, 0, 4, x(100), y(130), x(140), y(130), x(100), y(160),
                         kColorWhite);
    const char text[] = "Translated text, Ag";
    // The length leaves out the terminating zero that sizeof counts.
    DrawText(font, text, sizeof text - 1, x(10), y(180), kColorWhite);
    DrawText(font, text, sizeof text - 1, x(250), y(225), kColorYellow);  // past the corner
}

TEST_F(TransformPixels, IdentityAndWholePixelTranslationsKeepTheirPixels) {
    Ref<Canvas> canvas = Distinct(kImageWidth, kImageHeight, 3);
    Ref<Texture> image = CreateTexture(canvas.get());
    Ref<Font> font = DefaultFont(16);
    ASSERT_TRUE(image && font);
    struct Case {
        const char* name;
        // The offset handed to Scene for the reference frame; it must equal the net movement of
        // transform.
        int32_t dx, dy;
        std::function<void()> transform;
    };
    // The operations must cancel or add up exactly. In the second case the turns make 360 degrees,
    // the scales multiply to 1 and the translations undo each other; in the two-step case 30 + 10
    // is 40 and -10 + 4 is -6.
    const Case cases[] = {
        {"no transform", 0, 0, [] {}},
        {"the identity made of operations", 0, 0,
         [] { Translate(7, -9), Rotate(90), Rotate(270), Scale(2, 2), Scale(0.5, 0.5), Translate(-7, 9); }},
        {"a full turn", 0, 0, [] { Rotate(360); }},
        {"moved right and down", 13, 21, [] { Translate(13, 21); }},
        {"moved left and up, partly out", -37, -15, [] { Translate(-37, -15); }},
        {"moved in two steps", 40, -6, [] { Translate(30, -10), Translate(10, 4); }},
        {"moved past the right edge", 250, 3, [] { Translate(250, 3); }},
    };
    for (bool immediate : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(immediate ? "immediate" : "batched");
            reset();
            g_renderer.setImmediate(immediate);
            // The reference: the offset is added to the coordinates in whole numbers and no
            // transform is set.
            Scene(c.dx, c.dy, *image.get(), *font.get());
            Ref<Canvas> untransformed = Frame();
            // Two blank frames would compare equal, so the reference must show enough of the
            // scene, even when most of it has moved out of the window.
            ASSERT_GT(CountNotBlack(untransformed.get()), 1000);
            reset();
            // The mode is set again after the reset, so both frames are drawn in the same mode
            // whatever the reset leaves.
            g_renderer.setImmediate(immediate);
            c.transform();
            // The same scene with unshifted coordinates; the movement now comes from the transform
            // alone.
            Scene(0, 0, *image.get(), *font.get());
            Ref<Canvas> transformed = Frame();
            EXPECT_TRUE(SameBytes(transformed.get(), untransformed.get()))
                << "first at " << FirstDifference(transformed.get(), untransformed.get());
        }
    }
}

TEST_F(TransformPixels, TextTurnsAndScalesLikeImages) {
    Ref<Font> font = DefaultFont(14);
    ASSERT_TRUE(font);
    const char text[] = "Turn Ag";
    const TextBox box = MeasureText(*font.get(), text, sizeof text - 1);
    ASSERT_GT(box.width, 20);
    DrawText(*font.get(), text, sizeof text - 1, 0, 0, kColorYellow);
    // The reference is cut to the measured box. Since the expected frames are built from it alone,
    // a glyph pixel lit outside that box would show up as a difference.
    Rect section = MakeRect(0, 0, int32_t(box.width), int32_t(box.height));
    Ref<Canvas> straight = CaptureFrame(&section);
    ASSERT_GT(CountNotBlack(straight.get()), 50);
    struct Case {
        const char* name;
        std::function<void()> transform;
        // Where text pixel (i, j) lands.
        std::function<void(int32_t i, int32_t j, int32_t* x, int32_t* y)> place;
        // The side of the square of frame pixels that one text pixel fills; place gives the
        // square's top left corner.
        int32_t scale;
    };
    const Case cases[] = {
        {"turned 90", [] { Translate(150, 20), Rotate(90); },
         [](int32_t i, int32_t j, int32_t* x, int32_t* y) { *x = 149 - j, *y = 20 + i; }, 1},
        {"turned 180", [] { Translate(300, 200), Rotate(180); },
         [](int32_t i, int32_t j, int32_t* x, int32_t* y) { *x = 299 - i, *y = 199 - j; }, 1},
        {"scaled 2x", [] { Translate(10, 100), Scale(2, 2); },
         [](int32_t i, int32_t j, int32_t* x, int32_t* y) { *x = 10 + 2 * i, *y = 100 + 2 * j; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        c.transform();
        DrawText(*font.get(), text, sizeof text - 1, 0, 0, kColorYellow);
        Ref<Canvas> frame = Frame();
        Ref<Canvas> expected = NewCanvas(width, height);
        for (int32_t j = 0; j < straight->getHeight(); ++j)
            for (int32_t i = 0; i < straight->getWidth(); ++i) {
                int32_t x = 0, y = 0;
                c.place(i, j, &x, &y);
                // At scale 2, text pixel (3, 1) is placed at (16, 102) and fills columns 16 and 17
                // of rows 102 and 103.
                for (int32_t dy = 0; dy < c.scale; ++dy)
                    for (int32_t dx = 0; dx < c.scale; ++dx)
                        expected->setPixel(x + dx, y + dy, straight->getPixel(i, j));
            }
        EXPECT_TRUE(SameBytes(frame.get(), expected.get()))
            << "first at " << FirstDifference(frame.get(), expected.get());
    }
}

// Lit pixels of the frame in the rectangle.
int Lit(const Canvas* frame, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Both corners belong to the rectangle, and a pixel of any colour but exact black counts,
    // however faint.
    int n = 0;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) n += frame->getPixel(x, y) != kColorBlack;
    return n;
}

TEST_F(TransformPixels, LinesAndPointsStayOnePixelWide) {
    // The scale multiplies the end points but must not thicken what is drawn: a point scaled as an
    // area would light 16 pixels.
    Scale(4, 4);
    DrawPoint(5, 5, kColorWhite);           // at (20, 20)
    DrawLine(10, 10, 30, 10, kColorWhite, kColorWhite);  // (40, 40) to (120, 40)
    DrawLine(10, 15, 10, 25, kColorWhite, kColorWhite);  // (40, 60) to (40, 100)
    // set replaces the whole transform, so the scale of 4 no longer applies to the diagonal, while
    // the draws already made must keep it.
    g_renderer.transforms().set(Transform().translated(200, 100).rotated(45));
    DrawLine(0, 0, 60, 0, kColorWhite, kColorWhite);  // a diagonal down to the right
    Ref<Canvas> frame = Frame();
    EXPECT_EQ(1, Lit(frame.get(), 15, 15, 25, 25));
    EXPECT_EQ(kColorWhite, frame->getPixel(20, 20));
    // The wide area shows that nothing is lit beside the line; the exact row in the next check
    // shows where the line is. The end point is not lit: columns 40 to 119 make 80 pixels.
    EXPECT_EQ(80, Lit(frame.get(), 30, 36, 130, 44));   // one row of 80
    EXPECT_EQ(80, Lit(frame.get(), 40, 40, 119, 40));
    EXPECT_EQ(40, Lit(frame.get(), 36, 50, 44, 105));   // one column of 40
    EXPECT_EQ(40, Lit(frame.get(), 40, 60, 40, 99));
    // The diagonal runs from (200, 100) to about (242, 142). The columns tested stay clear of both
    // ends, where coverage depends on rounding.
    for (int32_t x = 202; x < 240; ++x)  // one pixel in each column of the diagonal
        EXPECT_EQ(1, Lit(frame.get(), x, 95, x, 160)) << x;
}

TEST_F(TransformPixels, ScissorBoxAndCaptureStayInWindowPixels) {
    Translate(50, 40);
    Scale(2, 2);
    // If the transform applied to the box, its corner would move to (70, 60), since 50 + 2 * 10 is
    // 70 and 40 + 2 * 10 is 60.
    SetFrameScissor(MakeRect(10, 10, 20, 20));
    const Rect box = GetFrameScissor();
    EXPECT_EQ(10, box.x1);
    EXPECT_EQ(29, box.y2);
    // The rectangle is transformed and still covers the whole window, from (-150, -160) to beyond
    // (600, 600), so the scissor box alone limits what is lit.
    DrawRect(MakeRect(-100, -100, 400, 400), kColorRed, kColorRed, kColorRed, kColorRed);
    Rect section = MakeRect(0, 0, 40, 40);
    Ref<Canvas> part = CaptureFrame(&section);
    ASSERT_TRUE(part);
    EXPECT_EQ(40, part->getWidth());
    // All 20 x 20 pixels of the box are lit. The same count over the whole section then proves
    // that nothing outside the box is.
    EXPECT_EQ(400, Lit(part.get(), 10, 10, 29, 29));
    EXPECT_EQ(400, Lit(part.get(), 0, 0, 39, 39));
}

}  // namespace

int main(int argc, char** argv) { return gl_window::Main(argc, argv); }
