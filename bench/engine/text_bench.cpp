// Glyphs per second for a frame of text (50 lines of 40 characters, 2,000 glyphs) drawn by a
// script with DrawText, against two twins in the same process: the same glyph quads drawn by
// the script with DrawSubImage from one atlas texture (what the text costs over sprites), and
// renderText + Texture + DrawImage every frame (the slow way round). Each frame ends by reading
// one pixel back. Also how long one call takes on a megabyte of text.
#include <GL/gl.h>
#include <cstring>
#include <string>
#include <vector>
#include "bench_harness.h"
#include "core/log.h"
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/font.h"
#include "graphics/frame.h"
#include "graphics/graphics_binding.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"
#include "graphics/video.h"

using namespace bench;

namespace {

// The script opens its window with these same two numbers written out, so a change here needs the
// same change in kScript, or ClearFrame would clear an area of another size.
constexpr int kWidth = 1024, kHeight = 768;
constexpr int kSize = 12, kLines = 50, kColumns = 40;
constexpr int kFrames = 100;

// Setup must run first: it opens the window and fills the globals that the other functions read.
// It takes quads as a flat array, six integers per glyph in the order GlyphSheet writes them: four
// for the source rectangle, then the x and y to draw at. cells, xs and ys stay parallel, one entry
// per quad.
const char* const kScript = R"(
font <- null;
text <- null;
sheet <- null;
cells <- [];
xs <- [];
ys <- [];
function Setup(size, allText, sheetCanvas, quads) {
    OpenWindow(1024, 768, false);
    ::font = Font.GetDefault(size);
    ::text = allText;
    ::sheet = Texture(sheetCanvas);
    for (local i = 0; i < quads.len(); i += 6) {
        cells.append(Rect(quads[i], quads[i + 1], quads[i + 2], quads[i + 3]));
        xs.append(quads[i + 4]);
        ys.append(quads[i + 5]);
    }
    return cells.len();
}
function WithDrawText() {
    DrawText(font, text, 0, 0, WHITE);
}
function WithDrawSubImage() {
    local s = sheet, c = cells, x = xs, y = ys;
    for (local i = 0, n = c.len(); i < n; i++) DrawSubImage(s, c[i], x[i], y[i], WHITE);
}
function WithRenderText() {
    DrawImage(Texture(font.renderText(text, WHITE)), 0, 0);
}
function Measure(t) {
    return font.getTextWidth(t);
}
function DrawAll(t) {
    DrawText(font, t, 0, 0, WHITE);
}
)";

// Walks the source sentence in a circle: at carries over from line to line, so lines start at
// different places in the sentence. A newline goes between lines, with none after the last.
std::string TheText() {
    const std::string source =
        "The quick brown fox jumps over the lazy dog. Sphinx of black quartz, judge my vow! "
        "0123456789 (AV To Wa) caf\xC3\xA9 na\xC3\xAFve \xC3\x85ngstr\xC3\xB6m ";
    std::string text;
    size_t at = 0;
    for (int line = 0; line < kLines; ++line) {
        if (line) text += '\n';
        for (int column = 0; column < kColumns; ++column) {
            // Whole UTF-8 characters, 40 of them per line.
            do {
                // One pass copies one byte, and the loop goes on while the next byte is a
                // continuation byte (10xxxxxx). For C3 A9 it copies C3, sees that A9 & C0 is 80
                // and copies A9 too, then stops at the space.
                text += source[at];
                at = (at + 1) % source.size();
            } while ((uint8_t(source[at]) & 0xC0) == 0x80);
        }
    }
    return text;
}

// The glyphs of the text laid out as DrawText lays them out, copied into one sheet of
// white texels whose alpha is the coverage; quads: per glyph its cell in the sheet (x, y,
// width, height) and where it goes.
Ref<Canvas> GlyphSheet(Font& font, const std::string& text, std::vector<int>& quads, int* glyphs) {
    const TextBox box = MeasureText(font, text.data(), text.size());
    Ref<Canvas> sheet = NewCanvas(1024, 1024);
    sheet->fill(0xFFFFFF00u);
    // placed and cellOf run in parallel: cellOf[i] is the top left corner in the sheet of the
    // glyph image placed[i].
    std::vector<const GlyphImage*> placed;
    std::vector<std::pair<int, int>> cellOf;
    int penX = 0, penY = 0, rowHeight = 0;
    *glyphs = 0;
    PlaceText(font, text.data(), text.size(), box, [&](const PlacedGlyph& p) {
        ++*glyphs;
        // A linear search by image address, so a repeated letter is copied into the sheet once.
        // When nothing matches, known equals placed.size(), which is the index the push_back calls
        // below give the new glyph, so cellOf[known] is valid either way.
        size_t known = 0;
        while (known < placed.size() && placed[known] != p.glyph) ++known;
        if (known == placed.size()) {
            // Starts a new row when the glyph would cross the right edge: at penX 1015 a glyph 10
            // wide would end at 1025, so it goes to column 0, below the tallest glyph of the
            // finished row plus one texel.
            if (penX + p.glyph->width > 1024) penX = 0, penY += rowHeight + 1, rowHeight = 0;
            const uint8_t* coverage = font.coverage(*p.glyph);
            for (int y = 0; y < p.glyph->height; ++y)
                for (int x = 0; x < p.glyph->width; ++x)
                    sheet->setPixel(penX + x, penY + y,
                                    PackColor(255, 255, 255, coverage[y * p.glyph->width + x]));
            placed.push_back(p.glyph);
            cellOf.push_back({penX, penY});
            penX += p.glyph->width + 1;
            rowHeight = std::max(rowHeight, int(p.glyph->height));
        }
        // The clip offset is added to both the source cell and the destination, so the visible
        // part keeps its place: with a cell at x 100, p.x 50 and clipX 2, texels from 102 on are
        // drawn from 52 on.
        quads.insert(quads.end(), {cellOf[known].first + p.clipX, cellOf[known].second + p.clipY,
                                   p.clipWidth, p.clipHeight, int(p.x + p.clipX), int(p.y + p.clipY)});
    });
    return sheet;
}

// The Value is made while the array is still on the VM's stack. The pop after it leaves the stack
// as high as it was before the call.
Value IntegerArray(HSQUIRRELVM v, const std::vector<int>& values) {
    sq_newarray(v, 0);
    for (int n : values) {
        sq_pushinteger(v, n);
        sq_arrayappend(v, -2);
    }
    Value array(v, -1);
    sq_pop(v, 1);
    return array;
}

// Without the read-back the timer could stop while drawing commands were still queued. The
// captured pixel itself is dropped.
void EndFrame() {
    Rect one{0, 0, 0, 0};
    CaptureFrame(&one);
}

// glClear respects the scissor rectangle, so that is first set to the whole window. Rect holds
// inclusive corners, hence the - 1.
void ClearFrame() {
    SetFrameScissor(Rect{0, 0, kWidth - 1, kHeight - 1});
    glClear(GL_COLOR_BUFFER_BIT);
}

// Clears first, so that nothing left by an earlier draw can hide or cause a difference between the
// frames compared.
Ref<Canvas> FrameOf(const std::function<void()>& draw) {
    ClearFrame();
    draw();
    return CaptureFrame(nullptr);
}

// The length comes from a alone, so both canvases must have the same size, as two captures of one
// window do.
bool SameFrame(const Canvas* a, const Canvas* b) {
    return a && b && std::memcmp(a->getPixels(), b->getPixels(), size_t(a->getPixelCount()) * 4) == 0;
}

// The returned function holds its own copy of frame, so it may outlive the argument. Frames are
// not cleared in between: each is drawn over the last, which is enough for timing but not for
// comparing pixels.
std::function<void()> Frames(std::function<void()> frame) {
    return [frame] {
        for (int i = 0; i < kFrames; ++i) {
            frame();
            EndFrame();
        }
    };
}

}  // namespace

int main() {
    Log log;
    if (!InitVideo(&log)) Fail("InitVideo");
    ScriptHost host;
    if (!InitScript(host, &log)) Fail("InitScript");
    HSQUIRRELVM v = host.vm();
    RunScript(v, kScript);
    {
        // The block ends the life of the script values, canvases and fonts before ShutdownScript
        // and ShutdownVideo run.
        const std::string text = TheText();
        Ref<Font> font = DefaultFont(kSize);
        std::vector<int> quads;
        int glyphs = 0;
        // The sheet is laid out with the default font at kSize, the size Setup also receives; the
        // pixel comparison depends on both sides using the same one.
        Ref<Canvas> sheet = GlyphSheet(*font.get(), text, quads, &glyphs);
        PushCanvas(v, sheet.get());
        Value sheetValue(v, -1);
        sq_pop(v, 1);
        Value size = Integer(v, kSize), textValue = String(v, text), quadValues = IntegerArray(v, quads);
        Call(v, "Setup", {&size, &textValue, &sheetValue, &quadValues});

        auto drawText = [&] { Call(v, "WithDrawText", {}); };
        auto drawSubImage = [&] { Call(v, "WithDrawSubImage", {}); };
        auto renderText = [&] { Call(v, "WithRenderText", {}); };
        // Needs the window that Setup opened. Drawing each way once here also keeps any first-call
        // work out of the timings below.
        Ref<Canvas> a = FrameOf(drawText), b = FrameOf(drawSubImage), c = FrameOf(renderText);
        ClearFrame();

        const int characters = kLines * kColumns;
        Table table("DrawText: a frame of " + std::to_string(kLines) + " lines of " +
                    std::to_string(kColumns) + " characters (" + std::to_string(characters) +
                    " glyphs, size " + std::to_string(kSize) + ") from a script (median of 9 runs of " +
                    std::to_string(kFrames) + " frames)");
        // 50 x 40 x 100 = 200,000 characters per run, spaces included. Both sides are credited
        // with the same work, so their rates compare as their times do.
        const double work = double(characters) * kFrames;
        table.add("DrawText, one call", "DrawSubImage per glyph from one sheet", "glyphs/s",
                  TimeAgainstTwin(Frames(drawText), Frames(drawSubImage)), work, work);
        table.add("DrawText, one call", "renderText + Texture + DrawImage", "glyphs/s",
                  TimeAgainstTwin(Frames(drawText), Frames(renderText)), work, work);
        table.note(std::to_string(glyphs) + " of the glyphs ink something (the others are spaces): " +
                   "as many quads per frame, in DrawText's frame and in the DrawSubImage twin's.");
        table.note(std::string("renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
                   "; every frame ends with a one-pixel read-back.");
        table.note(std::string("DrawText's frame ") +
                   (SameFrame(a.get(), b.get()) ? "has" : "does NOT have") +
                   " the same pixels as the DrawSubImage twin's, and " +
                   (SameFrame(a.get(), c.get()) ? "the same as" : "NOT the same as") +
                   " the renderText twin's.");

        // A megabyte of text, once measured and once drawn (most of it far below the window).
        std::string big;
        while (big.size() < (size_t(1) << 20)) big += text + "\n";
        Value bigValue = String(v, big);
        double measure = Median({SecondsOf([&] { Call(v, "Measure", {&bigValue}); }),
                                 SecondsOf([&] { Call(v, "Measure", {&bigValue}); }),
                                 SecondsOf([&] { Call(v, "Measure", {&bigValue}); })});
        // Unlike measuring, drawing needs EndFrame inside the timed part, so that the time covers
        // the finished frame.
        double draw = Median({SecondsOf([&] { Call(v, "DrawAll", {&bigValue}); EndFrame(); }),
                              SecondsOf([&] { Call(v, "DrawAll", {&bigValue}); EndFrame(); }),
                              SecondsOf([&] { Call(v, "DrawAll", {&bigValue}); EndFrame(); })});
        char line[160];
        std::snprintf(line, sizeof line,
                      "a megabyte of this text (%zu bytes): getTextWidth %.1f ms, DrawText %.1f ms "
                      "(median of 3).", big.size(), measure * 1000, draw * 1000);
        table.note(line);

        // The worst first call: a megabyte cycling through every character the font has, at
        // sizes not used before, so every glyph is measured (and, for DrawText, those in the
        // window drawn) during the call.
        std::string every;
        // A size that none of the timed fonts below use, since looking glyphs up here would
        // otherwise do part of their first-call work in advance.
        Ref<Font> probe = DefaultFont(48);
        while (every.size() < (size_t(1) << 20))
            for (uint32_t c = 0x21; c < 0x10000 && every.size() < (size_t(1) << 20); ++c) {
                // Surrogates are not characters and have no valid UTF-8 form.
                if (c >= 0xD800 && c < 0xE000) continue;
                // Index 0 is the font's "missing glyph", so characters it lacks are left out.
                if (probe->glyph(c).index == 0) continue;
                char utf8[4];
                // Three bytes are enough because c stays below 0x10000. For example 0xE9 takes
                // two: 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
                int n = c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
                if (n == 1) utf8[0] = char(c);
                if (n == 2) utf8[0] = char(0xC0 | (c >> 6)), utf8[1] = char(0x80 | (c & 63));
                if (n == 3)
                    utf8[0] = char(0xE0 | (c >> 12)), utf8[1] = char(0x80 | ((c >> 6) & 63)),
                    utf8[2] = char(0x80 | (c & 63));
                every.append(utf8, size_t(n));
                // Breaks lines about every 80 bytes. A character adds at most 3 bytes, so the size
                // cannot step over all of the remainders 0, 1 and 2: from 79 it reaches 82 at
                // most.
                if (every.size() % 80 < 3) every += '\n';
            }
        // Measuring uses the size itself and drawing the size plus one (13 and 14, 64 and 65), so
        // the measuring pass does not prepare glyphs for the drawing pass.
        for (int size : {13, 64}) {
            Ref<Font> fresh = DefaultFont(size);
            double first = SecondsOf([&] { MeasureText(*fresh.get(), every.data(), every.size()); });
            Ref<Font> other = DefaultFont(size + 1);
            double drawn = SecondsOf([&] {
                DrawText(*other.get(), every.data(), every.size(), 0, 0, kColorWhite);
                EndFrame();
            });
            std::snprintf(line, sizeof line,
                          "a megabyte of every character the font has, size %d, first call: "
                          "measuring %.0f ms, DrawText %.0f ms.", size, first * 1000, drawn * 1000);
            table.note(line);
        }
        table.print();
    }
    ShutdownScript(host);
    ShutdownVideo();
    return 0;
}
