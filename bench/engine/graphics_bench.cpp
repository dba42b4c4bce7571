// How many DrawImage, DrawRect and DrawLine calls a script makes per second in a 640 x 480
// window, against a C++ loop issuing the immediate-mode OpenGL calls the engine's unbatched
// drawing path issues for them (sprite_bench compares batched drawing with vertex arrays);
// and Canvas fill, resize and getPixels against memset and memcpy of the same bytes.
#include <GL/gl.h>
#include <cstring>
#include <vector>
#include "bench_harness.h"
#include "core/log.h"
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/frame.h"
#include "graphics/texture.h"
#include "graphics/video.h"

using namespace bench;

namespace {

constexpr int kImageSize = 16;   // sides of the image and of the rectangles, pixels
// Must agree with the literal 16 and 9 in the script's Lines function, or the two sides would draw
// different lines.
constexpr int kLineDx = 16, kLineDy = 9;
constexpr uint32_t kRectColor = 0x3366CCFF, kLineColor = 0x66CC33FF;
// At four bytes a pixel this makes 1024 * 1024 * 4 = 4194304 bytes, the size used for the memset
// and memcpy twins.
constexpr int kCanvasSide = 1024;

// Positions come from the loop counter, so both sides draw the same primitives in the same
// places; rectangles are made once, as a game keeps its rectangles.
const char* const kScript = R"(
image <- null;
rects <- [];
function Setup(imageSize) {
    OpenWindow(640, 480, false);
    local canvas = Canvas(imageSize, imageSize);
    canvas.fill(CreateColor(200, 120, 40));
    ::image = Texture(canvas);
    for (local i = 0; i < 256; i++) rects.append(Rect(i, i, imageSize, imageSize));
}
function Images(n) {
    local img = image;
    for (local i = 0; i < n; i++) DrawImage(img, i & 511, i & 255);
}
function Rects(n, color) {
    local r = rects;
    for (local i = 0; i < n; i++) DrawRect(r[i & 255], color);
}
function Lines(n, color) {
    for (local i = 0; i < n; i++) DrawLine(i & 511, i & 255, (i & 511) + 16, (i & 255) + 9, color);
}
function MakeCanvas(side) { return Canvas(side, side); }
function Fill(canvas, n, color) { for (local i = 0; i < n; i++) canvas.fill(color); }
function Resize(canvas, n, side) {
    for (local i = 0; i < n; i++) { canvas.resize(side - 1, side); canvas.resize(side, side); }
}
function GetPixels(canvas, n) { for (local i = 0; i < n; i++) canvas.getPixels(); }
)";

// Sets OpenGL's current colour, which applies to the vertices that follow until it is set again.
void GlColor(uint32_t c) {
    GLubyte bytes[4];
    ColorToBytes(c, bytes);
    glColor4ubv(bytes);
}

// The calls DrawImage makes, white mask.
void DirectImages(const Texture& t, int n) {
    // The share of the texture that the image covers, used as the far texture coordinates. An
    // image 16 wide in a texture 32 wide gives 0.5; equal sizes give 1.
    const float u = float(t.getImageWidth()) / float(t.getTextureWidth());
    const float v = float(t.getImageHeight()) / float(t.getTextureHeight());
    const int w = t.getImageWidth(), h = t.getImageHeight();
    for (int i = 0; i < n; ++i) {
        // Masks wrap the position as the script's Images does: for i = 600 both 600 & 511 and 600
        // & 255 are 88.
        int x = i & 511, y = i & 255;
        // Binding and enabling stay inside the loop, although once would do for one texture,
        // because the twin must repeat the per-call work of a draw function.
        glBindTexture(GL_TEXTURE_2D, t.getName());
        glEnable(GL_TEXTURE_2D);
        glBegin(GL_QUADS);
        GlColor(kColorWhite);
        // glVertex takes the texture coordinate current at that moment, so each coordinate must be
        // set before its vertex.
        glTexCoord2f(0, 0);
        glVertex2i(x, y);
        glTexCoord2f(u, 0);
        glVertex2i(x + w, y);
        glTexCoord2f(u, v);
        glVertex2i(x + w, y + h);
        glTexCoord2f(0, v);
        glVertex2i(x, y + h);
        glEnd();
        // Leaves texturing off, so the rectangles and lines drawn later are not textured.
        glDisable(GL_TEXTURE_2D);
    }
}

// The calls DrawRect makes with one colour for all corners.
void DirectRects(int n) {
    for (int i = 0; i < n; ++i) {
        // Both coordinates use the same mask because the script's rectangle number k lies at (k,
        // k). For i = 300 the square runs from (44, 44) to (60, 60).
        int x = i & 255, y = i & 255, right = x + kImageSize, bottom = y + kImageSize;
        glBegin(GL_QUADS);
        // One call would colour all four corners; the repeats keep the number of GL calls equal to
        // the native function's.
        GlColor(kRectColor);
        glVertex2i(x, y);
        GlColor(kRectColor);
        glVertex2i(right, y);
        GlColor(kRectColor);
        glVertex2i(right, bottom);
        GlColor(kRectColor);
        glVertex2i(x, bottom);
        glEnd();
    }
}

// The calls DrawLine makes with one colour for both ends.
void DirectLines(int n) {
    for (int i = 0; i < n; ++i) {
        // For i = 600 the line runs from (88, 88) to (104, 97), as in the script's Lines.
        int x = i & 511, y = i & 255;
        glBegin(GL_LINES);
        GlColor(kLineColor);
        glVertex2i(x, y);
        GlColor(kLineColor);
        glVertex2i(x + kLineDx, y + kLineDy);
        glEnd();
    }
}

void DrawingRows(HSQUIRRELVM v, int calls, Table& table) {
    Ref<Canvas> canvas = NewCanvas(kImageSize, kImageSize);
    canvas->fill(PackColor(200, 120, 40, 255));
    Ref<Texture> texture = CreateTexture(canvas.get());
    if (!texture) Fail("CreateTexture");
    Value n = Integer(v, calls);
    Value rectColor = Integer(v, SQInteger(kRectColor)), lineColor = Integer(v, SQInteger(kLineColor));

    // The twins change texture bindings and enables behind the renderer's back: each run
    // gives them back. Every run ends with a one-pixel read-back, which also sends the
    // engine's batch and waits for the drawing.
    auto batch = [](auto draw) {
        return [draw] {
            glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
            draw();
            glPopAttrib();
            Rect one{0, 0, 0, 0};
            CaptureFrame(&one);
        };
    };
    table.add("DrawImage " + std::to_string(kImageSize) + "x" + std::to_string(kImageSize),
              "immediate-mode GL from C++", "calls/s",
              TimeAgainstTwin(batch([&] { Call(v, "Images", {&n}); }),
                              batch([&] { DirectImages(*texture.get(), calls); })),
              calls, calls);
    table.add("DrawRect " + std::to_string(kImageSize) + "x" + std::to_string(kImageSize),
              "immediate-mode GL from C++", "calls/s",
              TimeAgainstTwin(batch([&] { Call(v, "Rects", {&n, &rectColor}); }),
                              batch([&] { DirectRects(calls); })),
              calls, calls);
    table.add("DrawLine 16x9", "immediate-mode GL from C++", "calls/s",
              TimeAgainstTwin(batch([&] { Call(v, "Lines", {&n, &lineColor}); }),
                              batch([&] { DirectLines(calls); })),
              calls, calls);
    table.note(std::to_string(calls) + " calls per run, a one-pixel read-back at the end of each run; "
               "renderer: " + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) + ".");
}

void CanvasRows(HSQUIRRELVM v, Table& table) {
    constexpr int kRepeats = 16;
    // Sizes in bytes: 4194304 for the full canvas and 1023 * 1024 * 4 = 4190208 for the one a
    // column narrower.
    const size_t side = kCanvasSide, bytes = side * side * 4, narrow = (side - 1) * side * 4;
    Value sideValue = Integer(v, kCanvasSide), n = Integer(v, kRepeats);
    Value color = Integer(v, 0x336699FF);
    Value canvas = Call(v, "MakeCanvas", {&sideValue});
    std::vector<uint8_t> source(bytes, 7), target(bytes);
    // Gives the twin the same 16 repeats that the script functions make in their own loops, so one
    // run is one script call against one C++ loop.
    auto repeat = [&](auto work) {
        return [work] {
            for (int i = 0; i < kRepeats; ++i) work();
        };
    };
    // 16 * 4194304 / 1e6, about 67.1 MB per run.
    const double mb = kRepeats * bytes / 1e6;

    table.add("Canvas.fill", "memset", "MB/s",
              TimeAgainstTwin([&] { Call(v, "Fill", {&canvas, &n, &color}); },
                              repeat([&] {
                                  std::memset(target.data(), 0x5A, bytes);
                                  // Done in each repeat, otherwise the compiler could drop a
                                  // memset that the next one overwrites.
                                  Escape(target.data());
                              })),
              mb, mb);
    // Each resize fills the new canvas black and copies the part it keeps.
    const double resized = kRepeats * double(narrow + bytes) / 1e6;
    // Work per run is 16 * (4190208 + 4194304) / 1e6, about 134.2 MB.
    table.add("Canvas.resize", "memset + memcpy", "MB/s",
              TimeAgainstTwin([&] { Call(v, "Resize", {&canvas, &n, &sideValue}); },
                              repeat([&] {
                                  // The first pair stands for shrinking by a column, the second
                                  // for growing back.
                                  std::memset(target.data(), 0, narrow);
                                  std::memcpy(target.data(), source.data(), narrow);
                                  std::memset(target.data(), 0, bytes);
                                  // Copies the narrow size again: the column regained by growing
                                  // has no old pixels to keep.
                                  std::memcpy(target.data(), source.data(), narrow);
                                  Escape(target.data());
                              })),
              resized, resized);
    table.add("Canvas.getPixels", "memcpy", "MB/s",
              TimeAgainstTwin([&] { Call(v, "GetPixels", {&canvas, &n}); },
                              repeat([&] {
                                  std::memcpy(target.data(), source.data(), bytes);
                                  Escape(target.data());
                              })),
              mb, mb);
    table.note("Canvas " + std::to_string(kCanvasSide) + "x" + std::to_string(kCanvasSide) +
               " (" + std::to_string(bytes) + " bytes), " + std::to_string(kRepeats) +
               " calls per run; resize goes to one column less and back; MB/s counts the "
               "bytes of the resulting canvases. memset/memcpy write into one buffer made "
               "beforehand; getPixels and resize allocate theirs.");
}

}  // namespace

int main(int argc, char** argv) {
    int calls = argc > 1 ? std::atoi(argv[1]) : 50000;
    if (calls < 1) Fail("the number of draw calls per run must be positive");
    Log log;
    if (!InitVideo(&log)) Fail("InitVideo");
    ScriptHost host;
    if (!InitScript(host, &log)) Fail("InitScript");
    HSQUIRRELVM v = host.vm();
    RunScript(v, kScript);
    {
        Value size = Integer(v, kImageSize);
        Call(v, "Setup", {&size});
        Table drawing("Drawing in a 640x480 window: script calls against direct GL (median of 9 runs)");
        DrawingRows(v, calls, drawing);
        drawing.print();
        Table canvases("Canvas script methods against memset/memcpy (median of 9 runs)");
        CanvasRows(v, canvases);
        canvases.print();
    }
    ShutdownScript(host);
    ShutdownVideo();
    return 0;
}
