// Fonts and text in one real window: DrawText against renderText's canvas drawn as a texture
// (the same pixels), measuring against rendering, the glyph atlas growing, clearing pages and
// starting again with a new window, fonts released and loaded.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/draw.h"
#include "graphics/font.h"
#include "graphics/frame.h"
#include "graphics/glyph_atlas.h"
#include "graphics/renderer.h"
#include "graphics/text_canvas.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"
#include "graphics/texture.h"
#include "graphics/video.h"
#include "graphics/window.h"
#include "io/blob.h"

void PinLoadedGlDrivers();  // gl_driver_pin.cpp

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
const std::string kFontDir = ORVANE_FONT_DIR;

class VideoEnvironment : public ::testing::Environment {
public:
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

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

// A font file of the DejaVu family at the size, loaded as scripts load fonts from streams.
Ref<Font> LoadFont(const std::string& file, int32_t size) {
    std::string bytes = ReadBytes(kFontDir + "/" + file);
    Ref<Blob> blob = NewBlob(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(blob->data(), bytes.data(), bytes.size());
    Ref<Font> font;
    EXPECT_EQ(FontStatus::Ok, LoadFontStream(blob.get(), size, font)) << file;
    return font;
}

Ref<Font> Default(int32_t size) { return DefaultFont(size); }

// A background with every level of every channel, so that blending shows any difference.
void DrawBackground() {
    SetFrameScissor(MakeRect(0, 0, kWidth, kHeight));
    glClear(GL_COLOR_BUFFER_BIT);
    DrawRect(MakeRect(0, 0, kWidth, kHeight), 0x204080FFu, 0xF0C010FFu, 0x10F0A0FFu, 0x9020E0FFu);
}

Ref<Canvas> Frame() { return CaptureFrame(nullptr); }

struct Difference {
    int pixels = 0;      // that differ where at most one glyph inks
    int overlapped = 0;  // that differ where several do
    int largest = 0;     // the largest difference of one channel
    std::string first;
};

Difference Compare(const Canvas* a, const Canvas* b, const std::vector<bool>* overlap = nullptr) {
    Difference d;
    for (int32_t y = 0; y < a->getHeight(); ++y)
        for (int32_t x = 0; x < a->getWidth(); ++x) {
            uint32_t p = a->getPixel(x, y), q = b->getPixel(x, y);
            if (p == q) continue;
            if (overlap && (*overlap)[size_t(y) * size_t(a->getWidth()) + size_t(x)]) {
                ++d.overlapped;
            } else if (d.pixels++ == 0) {
                char text[80];
                std::snprintf(text, sizeof text, "(%d, %d): DrawText %08X, canvas %08X", x, y, p, q);
                d.first = text;
            }
            for (int shift = 0; shift < 32; shift += 8) {
                int c = int((p >> shift) & 255) - int((q >> shift) & 255);
                d.largest = std::max(d.largest, c < 0 ? -c : c);
            }
        }
    return d;
}

int CountTextPixels(const Canvas* c) {
    int n = 0;
    for (int32_t i = 0; i < c->getPixelCount(); ++i) n += c->getPixels()[i * 4 + 3] != 0;
    return n;
}

// How many glyphs ink each pixel of the text's box.
std::vector<int> InkCounts(Font& font, const std::string& text, const TextBox& box) {
    std::vector<int> counts(size_t(std::max<int64_t>(1, box.width) * std::max<int64_t>(1, box.height)));
    PlaceText(font, text.data(), text.size(), box, [&](const PlacedGlyph& p) {
        const uint8_t* coverage = font.coverage(*p.glyph);
        for (int32_t row = 0; row < p.clipHeight; ++row)
            for (int32_t col = 0; col < p.clipWidth; ++col)
                if (coverage[size_t(p.clipY + row) * size_t(p.glyph->width) + size_t(p.clipX + col)])
                    ++counts[size_t(p.y + p.clipY + row) * size_t(box.width) + size_t(p.x + p.clipX + col)];
    });
    return counts;
}

// The frame after DrawText, and after drawing renderText's canvas as a texture instead.
struct BothWays {
    Ref<Canvas> drawn, rendered, canvas;
    // Where two glyphs or more ink a frame pixel, one blend after the other and one blend of
    // the combined alpha may round apart by one level.
    std::vector<bool> overlap;
};

BothWays DrawBothWays(Font& font, const std::string& text, int32_t x, int32_t y, uint32_t color,
                      GlyphAtlas& atlas = g_glyphAtlas) {
    BothWays both;
    DrawBackground();
    DrawText(font, text.data(), text.size(), x, y, color, atlas);
    both.drawn = Frame();
    DrawBackground();
    both.canvas = RenderTextCanvas(font, text.data(), text.size(), color);
    Ref<Texture> texture = CreateTexture(both.canvas.get());
    DrawImage(*texture.get(), x, y, kColorWhite);
    both.rendered = Frame();
    const TextBox box = MeasureText(font, text.data(), text.size());
    const std::vector<int> counts = InkCounts(font, text, box);
    both.overlap.assign(size_t(kWidth) * kHeight, false);
    for (int64_t by = 0; by < box.height; ++by)
        for (int64_t bx = 0; bx < box.width; ++bx) {
            int64_t fx = x + bx, fy = y + by;
            if (fx >= 0 && fx < kWidth && fy >= 0 && fy < kHeight && counts[size_t(by * box.width + bx)] > 1)
                both.overlap[size_t(fy * kWidth + fx)] = true;
        }
    return both;
}

class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!VideoEnvironment::videoUp) GTEST_SKIP() << "SDL video cannot start here";
        ASSERT_TRUE(VideoEnvironment::windowOpen) << SDL_GetError();
        g_renderer.setImmediate(false);
    }
    void TearDown() override { g_renderer.setImmediate(false); }
};

struct TextCase {
    const char* name;
    std::string text;
    bool inks;  // whether anything is drawn
};

const std::vector<TextCase> kTexts = {
    {"ASCII", "The quick brown fox, 0123456789!", true},
    {"accented Latin", "\xC3\x85ngstr\xC3\xB6m caf\xC3\xA9 na\xC3\xAFve \xC3\x87\xC3\xA3o \xC5\x81\xC3\xB3" "d\xC5\xBA", true},
    {"several lines", "first\nsecond line\n\nafter an empty one", true},
    {"kerning pairs", "AV To Ty LT VA AW Yo P. F,", true},
    {"ink left of the start", "jump\njig", true},
    {"tabs", "a\tb\t\tc\n\td", true},
    {"invalid UTF-8", "ok \xFF \xC3 \xE4\xB8 \xED\xA0\x80 \xF4\x90\x80\x80 \xC0\xAF end", true},
    {"missing glyphs", "\xE4\xB8\x80\xE4\xBA\x8C \xEA\xB0\x80 x", true},
    {"zero bytes", std::string("a\0b", 3), true},
    {"empty", "", false},
    {"only line breaks and spaces", "\n \n\t", false},
};

TEST_F(TextTest, DrawTextGivesTheCanvasPixelsForOpaqueColors) {
    Ref<Font> fonts[] = {Default(16), Default(31), LoadFont("DejaVuSerif.ttf", 24)};
    const uint32_t colors[] = {kColorWhite, 0x3366CCFFu};
    for (bool immediate : {false, true}) {
        g_renderer.setImmediate(immediate);
        for (Ref<Font>& font : fonts)
            for (const TextCase& c : kTexts)
                for (uint32_t color : colors) {
                    SCOPED_TRACE(std::string(c.name) + ", size " + std::to_string(font->getSize()) +
                                 (immediate ? ", immediate" : ", batched"));
                    BothWays both = DrawBothWays(*font.get(), c.text, 13, 27, color);
                    Difference d = Compare(both.drawn.get(), both.rendered.get(), &both.overlap);
                    EXPECT_EQ(0, d.pixels) << "first at " << d.first;
                    EXPECT_LE(d.largest, 1);
                    EXPECT_EQ(c.inks, CountTextPixels(both.canvas.get()) > 0);
                }
    }
}

TEST_F(TextTest, TheCanvasIsAsLargeAsTheMeasuredBox) {
    Ref<Font> font = Default(20);
    const int32_t lineSkip = font->getLineSkip();
    for (const TextCase& c : kTexts) {
        SCOPED_TRACE(c.name);
        TextBox box = MeasureText(*font.get(), c.text.data(), c.text.size());
        Ref<Canvas> canvas =
            RenderTextCanvas(*font.get(), c.text.data(), c.text.size(), kColorWhite);
        ASSERT_TRUE(canvas);
        int64_t lines = c.text.empty() ? 0 : 1 + std::count(c.text.begin(), c.text.end(), '\n');
        EXPECT_EQ(lines, box.lines);
        EXPECT_EQ(std::max<int64_t>(1, box.width), canvas->getWidth());
        EXPECT_EQ(std::max<int64_t>(1, lines * lineSkip), canvas->getHeight());
    }
    // The box is the widest line's.
    auto width = [&](const std::string& t) { return MeasureText(*font.get(), t.data(), t.size()).width; };
    EXPECT_EQ(width("wide line"), width("ab\nwide line\nc"));
    // Kerning pulls the pair together; a tab is four spaces.
    EXPECT_LT(width("AV"), width("A") + width("V"));
    EXPECT_EQ(width("x\ty"), width("x    y"));
    // Ink reaching left of the start widens the box and moves the pen right.
    TextBox j = MeasureText(*font.get(), "j", 1);
    EXPECT_GT(j.penStart, 0);
    EXPECT_EQ(j.width, j.penStart + font->glyph('j').advance);
}

TEST_F(TextTest, CanvasPixelsHoldTheColorAndTheCoverageAsAlpha) {
    Ref<Font> font = Default(24);
    const uint32_t color = 0x11223380u;  // alpha 128
    Ref<Canvas> opaque = RenderTextCanvas(*font.get(), "Mj", 2, 0x112233FFu);
    Ref<Canvas> half = RenderTextCanvas(*font.get(), "Mj", 2, color);
    ASSERT_TRUE(opaque && half);
    int full = 0;
    for (int32_t i = 0; i < half->getPixelCount(); ++i) {
        const uint8_t* p = half->getPixels() + i * 4;
        const uint8_t* q = opaque->getPixels() + i * 4;
        ASSERT_EQ(0x11, p[0]);
        ASSERT_EQ(0x22, p[1]);
        ASSERT_EQ(0x33, p[2]);
        ASSERT_EQ((q[3] * 128 + 127) / 255, p[3]) << "pixel " << i;
        full += q[3] == 255;
    }
    EXPECT_GT(full, 20);  // the stems are fully covered
    Ref<Canvas> empty = RenderTextCanvas(*font.get(), "", 0, color);
    ASSERT_EQ(1, empty->getWidth());
    ASSERT_EQ(1, empty->getHeight());
    EXPECT_EQ(0x11223300u, empty->getPixel(0, 0));
}

// A combining overlay draws its ink over the letter's: two glyphs cover parts of the same
// pixels. One blend after the other and one blend of the combined alpha round differently,
// by at most one level.
TEST_F(TextTest, OverlappingInkDiffersByAtMostOneLevel) {
    Ref<Font> font = Default(40);
    const std::string text = "O\xCC\xB8 =\xCC\xB8 0\xE2\x83\x92";  // O, = and 0 struck through
    BothWays both = DrawBothWays(*font.get(), text, 20, 30, kColorWhite);
    Difference d = Compare(both.drawn.get(), both.rendered.get(), &both.overlap);
    EXPECT_EQ(0, d.pixels) << "first at " << d.first;
    EXPECT_LE(d.largest, 1);
    int overlapping = int(std::count(both.overlap.begin(), both.overlap.end(), true));
    EXPECT_GT(overlapping, 50);  // the strokes really cross
}

TEST_F(TextTest, TextPastTheWindowsEdgesIsCutLikeTheCanvas) {
    Ref<Font> font = Default(30);
    const std::string text = "Edges: left, right\nand the bottom line";
    const int32_t width = int32_t(MeasureText(*font.get(), text.data(), text.size()).width);
    const int32_t positions[][2] = {{-40, 10}, {kWidth - width / 2, 50}, {100, kHeight - 40}, {-15, -20}};
    for (const auto& at : positions) {
        SCOPED_TRACE(std::to_string(at[0]) + ", " + std::to_string(at[1]));
        BothWays both = DrawBothWays(*font.get(), text, at[0], at[1], kColorYellow);
        Difference d = Compare(both.drawn.get(), both.rendered.get(), &both.overlap);
        EXPECT_EQ(0, d.pixels) << "first at " << d.first;
    }
}

// Large glyphs of several sizes and two fonts in one frame need more than one page.
TEST_F(TextTest, TheAtlasGrowsPastOnePage) {
    g_glyphAtlas.clear();
    Ref<Font> fonts[] = {Default(150), LoadFont("DejaVuSerif-Bold.ttf", 170), Default(210)};
    const std::string text = "ABCDEFGH\nabcdefgh";
    DrawBackground();
    for (size_t i = 0; i < 3; ++i)
        DrawText(*fonts[i].get(), text.data(), text.size(), int32_t(i) * 10, int32_t(i) * 20, 0xFF8040FFu);
    Ref<Canvas> drawn = Frame();
    EXPECT_GT(g_glyphAtlas.pageCount(), 1);
    DrawBackground();
    for (size_t i = 0; i < 3; ++i) {
        Ref<Canvas> c =
            RenderTextCanvas(*fonts[i].get(), text.data(), text.size(), 0xFF8040FFu);
        Ref<Texture> t = CreateTexture(c.get());
        ASSERT_TRUE(t);
        DrawImage(*t.get(), int32_t(i) * 10, int32_t(i) * 20, kColorWhite);
    }
    Ref<Canvas> rendered = Frame();
    Difference d = Compare(drawn.get(), rendered.get());
    EXPECT_EQ(0, d.pixels) << "first at " << d.first;
}

// A small atlas that must clear pages in the middle of one text, while quads from them wait
// in the batch.
TEST_F(TextTest, ClearingPagesKeepsWhatIsAlreadyBatched) {
    GlyphAtlas small(128, 2);
    Ref<Font> font = Default(36);
    const std::string text = "abcdefghijklm\nnopqrstuvwxyz\nABCDEFGHIJKLM\nNOPQRSTUVWXYZ";
    BothWays both = DrawBothWays(*font.get(), text, 5, 5, kColorWhite, small);
    Difference d = Compare(both.drawn.get(), both.rendered.get(), &both.overlap);
    EXPECT_EQ(0, d.pixels) << "first at " << d.first;
    EXPECT_GT(small.clears(), 0u);
    EXPECT_LE(small.pageCount(), 2);
    // Drawn again, the glyphs of the cleared pages come back.
    both = DrawBothWays(*font.get(), text, 5, 5, kColorWhite, small);
    EXPECT_EQ(0, Compare(both.drawn.get(), both.rendered.get(), &both.overlap).pixels);
    small.clear();
}

// A font's glyphs stay in the atlas after it is released; a new font (perhaps at the same
// address) must not find them.
TEST_F(TextTest, ANewFontDoesNotDrawAReleasedFontsGlyphs) {
    const std::string text = "Released?";
    {
        Ref<Font> sans = LoadFont("DejaVuSans.ttf", 40);
        DrawBackground();
        DrawText(*sans.get(), text.data(), text.size(), 0, 0, kColorWhite);
    }
    Ref<Font> serif = LoadFont("DejaVuSerif.ttf", 40);
    BothWays both = DrawBothWays(*serif.get(), text, 0, 0, kColorWhite);
    EXPECT_EQ(0, Compare(both.drawn.get(), both.rendered.get(), &both.overlap).pixels);
}

// Video started again on X. With many test processes at once the X server can fail to
// answer a new connection for a moment; SDL would then take a driver that draws nowhere (and
// on the way load its Wayland library, whose memory the leak checker reports once SDL has
// unloaded it), so SDL is held to X11 and the start is tried again.
bool RestartVideoOnX(Log& log) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (InitVideo(&log)) return true;
        SDL_Delay(100);
    }
    return false;
}

// Textures die with the window's context: a new window starts a new atlas.
TEST_F(TextTest, ANewWindowStartsANewAtlas) {
    Ref<Font> font = Default(28);
    const std::string text = "Before and after";
    BothWays before = DrawBothWays(*font.get(), text, 10, 10, kColorWhite);
    ASSERT_GT(g_glyphAtlas.pageCount(), 0);
    Log log;
    ShutdownVideo();
    EXPECT_EQ(0, g_glyphAtlas.pageCount());
    ASSERT_TRUE(RestartVideoOnX(log));
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    ASSERT_TRUE(OpenVideoWindow(kWidth, kHeight, false));
    EXPECT_EQ(0, g_glyphAtlas.pageCount());
    BothWays after = DrawBothWays(*font.get(), text, 10, 10, kColorWhite);
    EXPECT_EQ(0, Compare(after.drawn.get(), after.rendered.get(), &after.overlap).pixels);
    EXPECT_EQ(0, Compare(before.drawn.get(), after.drawn.get()).pixels);
    EXPECT_EQ(1, g_glyphAtlas.pageCount());
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    setenv("SDL_VIDEODRIVER", "x11", 0);  // see RestartVideoOnX
    ::testing::AddGlobalTestEnvironment(new VideoEnvironment);
    return RUN_ALL_TESTS();
}
