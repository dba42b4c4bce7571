// Blend modes in a real window: each mode on known frame and source colours, into a render
// target (where alpha is kept) and into the window, against results worked out by hand.
// The colours are chosen so that every result is exact (channels 0, 255 or alpha 51 = 0.2).
#include "gl_window.h"
#include "graphics/draw.h"

namespace {

using namespace gl_window;

class BlendModes : public gl_window::Test {};

struct BlendCase {
    const char* name;
    BlendMode mode;
    uint32_t frame;   // what the frame holds
    uint32_t source;  // the colour drawn (a rectangle's, or a texel drawn with a white mask)
    uint32_t result;
};

const BlendCase kCases[] = {
    {"alpha: opaque covers", BlendMode::Alpha, 0x00FF00FFu, 0xFF00FFFFu, 0xFF00FFFFu},
    {"alpha: transparent leaves", BlendMode::Alpha, 0x00FF00FFu, 0xFF00FF00u, 0x00FF00FFu},
    {"alpha: a fifth", BlendMode::Alpha, 0x00FF00FFu, 0xFF000033u, 0x33CC00D6u},  // alpha 10.2 + 204
    {"add: channels add and stop at 255", BlendMode::Add, 0x64FA0AFFu, 0x6432C8FFu, 0xC8FFD2FFu},
    {"add: by the source's alpha", BlendMode::Add, 0x64FA0AFFu, 0xFFFF0033u, 0x97FF0AFFu},
    {"add: onto transparent black", BlendMode::Add, 0x00000000u, 0xFF000033u, 0x3300000Au},
    {"add: black adds nothing", BlendMode::Add, 0x64FA0A80u, 0x000000FFu, 0x64FA0AFFu},  // alpha 128 + 255
    {"multiply: by the source", BlendMode::Multiply, 0xC86432FFu, 0xFF0033FFu, 0xC8000AFFu},
    {"multiply: white keeps, alpha multiplies", BlendMode::Multiply, 0xC8643280u, 0xFFFFFF00u,
     0xC8643200u},
    {"none: replaces, alpha included", BlendMode::Replace, 0xC86432FFu, 0x0A141E28u, 0x0A141E28u},
};

// Draws the source over a 4 x 4 area of the frame colour at (8, 8) as a rectangle or as the
// texel of a 1 x 1 texture, and reads the middle pixel back, from a render target (all four
// channels) or from the window (colour only: its alpha is not kept).
uint32_t Blend(const BlendCase& c, bool textured, bool intoTarget) {
    Ref<Canvas> base = NewCanvas(16, 16);
    base->fill(c.frame);
    Ref<Texture> target = CreateTexture(base.get());
    Ref<Canvas> texel = NewCanvas(1, 1);
    texel->fill(c.source);
    Ref<Texture> texture = CreateTexture(texel.get());
    if (intoTarget) {
        EXPECT_TRUE(SetRenderTarget(target.get()));
    } else {
        g_renderer.setBlendMode(BlendMode::Replace);  // the frame colour exactly as it is
        DrawImage(*target.get(), 0, 0, kColorWhite);
    }
    g_renderer.setBlendMode(c.mode);
    if (textured)
        DrawImageQuad(*texture.get(), 8, 8, 12, 8, 12, 12, 8, 12, kColorWhite);
    else
        DrawRect(MakeRect(8, 8, 4, 4), c.source, c.source, c.source, c.source);
    g_renderer.setBlendMode(BlendMode::Alpha);
    Ref<Canvas> result;
    if (intoTarget) {
        SetRenderTarget(nullptr);
        result = target->createCanvas();
        EXPECT_EQ(c.frame, result->getPixel(7, 7)) << "outside the draw";
    } else {
        Rect section = MakeRect(0, 0, 16, 16);
        result = CaptureFrame(&section);
    }
    return result->getPixel(10, 10);
}

TEST_F(BlendModes, EachModeCombinesKnownColoursExactly) {
    for (bool immediate : {false, true}) {
        g_renderer.setImmediate(immediate);
        for (const BlendCase& c : kCases)
            for (bool textured : {false, true}) {
                SCOPED_TRACE(c.name);
                SCOPED_TRACE(textured ? "texel" : "rectangle");
                SCOPED_TRACE(immediate ? "immediate" : "batched");
                EXPECT_EQ(c.result, Blend(c, textured, true)) << std::hex << "render target";
                // The window's colour (its alpha is whatever its visual keeps).
                const bool opaqueFrame = UnpackAlpha(c.frame) == 255;
                if (opaqueFrame) {
                    EXPECT_EQ(c.result | 0xFFu, Blend(c, textured, false) | 0xFFu) << std::hex << "window";
                }
            }
    }
}

TEST_F(BlendModes, AlphaIsTheStateTheWindowOpenedWith) {
    const BlendMode sequence[] = {BlendMode::Add, BlendMode::Replace, BlendMode::Multiply,
                                  BlendMode::Replace, BlendMode::Alpha};
    for (BlendMode m : sequence) g_renderer.setBlendMode(m);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0, destination = 0;
    glGetIntegerv(GL_BLEND_SRC, &source);
    glGetIntegerv(GL_BLEND_DST, &destination);
    EXPECT_EQ(GL_SRC_ALPHA, source);
    EXPECT_EQ(GL_ONE_MINUS_SRC_ALPHA, destination);
    g_renderer.setBlendMode(BlendMode::Replace);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    g_renderer.setBlendMode(BlendMode::Alpha);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(BlendMode::Alpha, g_renderer.blendMode());
}

}  // namespace
