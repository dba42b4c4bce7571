// Sprites per second a script reaches with DrawSubImage in a 640 x 480 window, against a C++
// twin drawing the same quads from one client vertex array with one glDrawArrays (what this
// machine's OpenGL can do at best); a frame mixed like the demo's (points, rectangles,
// lines, sprites from two textures, scaled sprites, triangles) against a twin drawing the same
// primitives from vertex arrays in as few draws as its texture and primitive changes allow;
// and sprites each turned by a transform of its own (PushTransform, Translate, Rotate,
// DrawSubImage, PopTransform) against the same script's plain sprites, and against a C++ twin
// turning each with OpenGL's matrix stack (which needs a draw call per sprite).
// Every frame ends by reading one pixel back, which waits until it is drawn. Each twin's
// frame is also compared with the engine's, pixel by pixel.
#include <GL/gl.h>
#include <cstring>
#include <string>
#include <vector>
#include "bench_harness.h"
#include "core/log.h"
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/frame.h"
#include "graphics/graphics_binding.h"
#include "graphics/renderer.h"
#include "graphics/texture.h"
#include "graphics/video.h"

using namespace bench;

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr int kAtlasSide = 256, kCell = 16, kCells = kAtlasSide / kCell;  // 256 sprites
constexpr int kOtherSide = 40;                                            // a 64 x 64 texture
// Runs draw frames until about this many sprites are drawn, so that short frames are timed
// over enough work.
constexpr int kSpritesPerRun = 200000;

// Positions come from the loop counters, so both sides draw the same primitives in the same
// places. The mixed frame follows the demo's order: stars, ground, entities, explosions,
// the bar at the top with its icon and text, lives.
const char* const kScript = R"(
atlas <- null;
other <- null;
cells <- [];
ground <- Rect(0, 400, 640, 80);
bar <- Rect(0, 0, 640, 28);
shades <- [CreateColor(90, 90, 120), CreateColor(160, 160, 200), WHITE];
function Setup(atlasCanvas, otherCanvas) {
    OpenWindow(640, 480, false);
    ::atlas = Texture(atlasCanvas);
    ::other = Texture(otherCanvas);
    for (local i = 0; i < 256; i++) cells.append(Rect((i % 16) * 16, (i / 16) * 16, 16, 16));
}
function Sprites(n) {
    local a = atlas, c = cells;
    for (local i = 0; i < n; i++) DrawSubImage(a, c[i & 255], i & 511, (i >> 1) & 255);
}
function TurnedSprites(n) {
    local a = atlas, c = cells;
    for (local i = 0; i < n; i++) {
        PushTransform();
        Translate((i & 511) + 8, ((i >> 1) & 255) + 8);
        Rotate(i * 7);
        DrawSubImage(a, c[i & 255], -8, -8);
        PopTransform();
    }
}
function Mixed(scale) {
    local a = atlas, c = cells, s = shades;
    for (local i = 0; i < 120 * scale; i++) DrawPoint((i * 97) % 640, (i * 61) % 480, s[i % 3]);
    DrawRect(ground, CreateColor(30, 60, 30));
    DrawLine(0, 400, 639, 400, GREEN);
    for (local i = 0; i < 60 * scale; i++)
        DrawSubImage(a, c[i & 255], (i * 13) % 624, (i * 7) % 384);
    for (local i = 0; i < 4 * scale; i++) {
        local x = (i * 29) % 600, y = (i * 17) % 360;
        DrawSubImageQuad(a, c[i & 255], x, y, x + 32, y, x + 32, y + 32, x, y + 32, 0xFFFFFFC0);
    }
    local top = CreateColor(20, 30, 80), bottom = CreateColor(10, 10, 30);
    DrawRect(bar, top, top, bottom, bottom);
    DrawLine(0, 28, 639, 28, CreateColor(80, 120, 255));
    DrawImage(other, 4, 0);
    for (local i = 0; i < 12 * scale; i++)
        DrawSubImage(a, c[i & 255], 44 + (i % 64) * 9, 8 + ((i / 64) % 2) * 10, YELLOW);
    for (local i = 0; i < 3; i++) {
        local x = 616 - i * 22;
        local light = CreateColor(230, 230, 240), dark = CreateColor(40, 120, 200);
        DrawTriangle(x + 8, 6, x, 22, x + 16, 22, light, dark, dark);
    }
}
)";

// Reads one pixel back: the frame is then drawn (and any batch sent).
void EndFrame() {
    Rect one{0, 0, 0, 0};
    Ref<Canvas> pixel = CaptureFrame(&one);
    if (!pixel) Fail("CaptureFrame");
}

Ref<Canvas> WholeFrame() { return CaptureFrame(nullptr); }

void ClearFrame() {
    Rect whole{0, 0, kWidth - 1, kHeight - 1};
    SetFrameScissor(whole);
    glClear(GL_COLOR_BUFFER_BIT);
}

bool SameFrame(const Canvas* a, const Canvas* b) {
    return a && b && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           std::memcmp(a->getPixels(), b->getPixels(), size_t(a->getPixelCount()) * 4) == 0;
}

Ref<Canvas> AtlasCanvas() {
    Ref<Canvas> c = NewCanvas(kAtlasSide, kAtlasSide);
    for (int y = 0; y < kAtlasSide; ++y)
        for (int x = 0; x < kAtlasSide; ++x) {
            // Each cell a disc on a transparent ground, coloured by its position.
            int dx = x % kCell - 7, dy = y % kCell - 7;
            uint32_t alpha = dx * dx + dy * dy < 49 ? 255 : 0;
            c->setPixel(x, y, PackColor(x, y, (x ^ y) & 255, alpha));
        }
    return c;
}

Ref<Canvas> OtherCanvas() {
    Ref<Canvas> c = NewCanvas(kOtherSide, kOtherSide);
    for (int y = 0; y < kOtherSide; ++y)
        for (int x = 0; x < kOtherSide; ++x)
            c->setPixel(x, y, PackColor(x * 6, 255 - y * 6, 128, 255));
    return c;
}

// --- The twins: the same primitives, built in C++ and drawn from client vertex arrays ---------

struct Vertex {
    GLfloat x, y, s, t;
    GLubyte color[4];
};

void Put(std::vector<Vertex>& out, int x, int y, float s, float t, uint32_t color) {
    Vertex v{GLfloat(x), GLfloat(y), s, t, {}};
    ColorToBytes(color, v.color);
    out.push_back(v);
}

// A sprite: the atlas cell drawn at its size, as DrawSubImage places it.
void PutCell(std::vector<Vertex>& out, int cell, int x, int y, uint32_t mask, int w = kCell,
             int h = kCell) {
    const float side = float(kAtlasSide);
    float s0 = float((cell % kCells) * kCell) / side, t0 = float((cell / kCells) * kCell) / side;
    float s1 = s0 + float(kCell) / side, t1 = t0 + float(kCell) / side;
    Put(out, x, y, s0, t0, mask);
    Put(out, x + w, y, s1, t0, mask);
    Put(out, x + w, y + h, s1, t1, mask);
    Put(out, x, y + h, s0, t1, mask);
}

void PutRect(std::vector<Vertex>& out, int x, int y, int w, int h, uint32_t c1, uint32_t c2,
             uint32_t c3, uint32_t c4) {
    Put(out, x, y, 0, 0, c1);
    Put(out, x + w, y, 0, 0, c2);
    Put(out, x + w, y + h, 0, 0, c3);
    Put(out, x, y + h, 0, 0, c4);
}

// One glDrawArrays: its primitive, its texture (0: untextured) and its vertices.
struct Draw {
    GLenum mode;
    GLuint texture;
    size_t first, count;
};

// Draws the runs from one array, changing the texture state only between runs, and leaves
// the GL state as it found it.
void DrawRuns(const std::vector<Vertex>& vertices, const std::vector<Draw>& draws) {
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const Vertex* base = vertices.data();
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &base->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &base->s);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), base->color);
    GLuint bound = 0;
    bool textured = false;
    for (const Draw& d : draws) {
        if (d.texture && !textured) glEnable(GL_TEXTURE_2D);
        if (!d.texture && textured) glDisable(GL_TEXTURE_2D);
        textured = d.texture != 0;
        if (d.texture && d.texture != bound) glBindTexture(GL_TEXTURE_2D, bound = d.texture);
        glDrawArrays(d.mode, GLint(d.first), GLsizei(d.count));
    }
    glPopClientAttrib();
    glPopAttrib();
}

// Appends a run, merging it into the last one when primitive and texture are the same.
void AddRun(std::vector<Draw>& draws, GLenum mode, GLuint texture, size_t first, size_t end) {
    if (!draws.empty() && draws.back().mode == mode && draws.back().texture == texture &&
        draws.back().first + draws.back().count == first)
        draws.back().count += end - first;
    else
        draws.push_back({mode, texture, first, end - first});
}

void TwinSprites(std::vector<Vertex>& v, std::vector<Draw>& draws, GLuint atlas, int n) {
    v.clear();
    draws.clear();
    for (int i = 0; i < n; ++i) PutCell(v, i & 255, i & 511, (i >> 1) & 255, kColorWhite);
    AddRun(draws, GL_QUADS, atlas, 0, v.size());
    DrawRuns(v, draws);
}

void TwinMixed(std::vector<Vertex>& v, std::vector<Draw>& draws, GLuint atlas, GLuint other,
               int scale) {
    v.clear();
    draws.clear();
    const uint32_t shades[] = {PackColor(90, 90, 120, 255), PackColor(160, 160, 200, 255),
                               kColorWhite};
    size_t from = v.size();
    for (int i = 0; i < 120 * scale; ++i)
        Put(v, (i * 97) % 640, (i * 61) % 480, 0, 0, shades[i % 3]);
    AddRun(draws, GL_POINTS, 0, from, v.size());
    from = v.size();
    uint32_t groundColor = PackColor(30, 60, 30, 255);
    PutRect(v, 0, 400, 640, 80, groundColor, groundColor, groundColor, groundColor);
    AddRun(draws, GL_QUADS, 0, from, v.size());
    from = v.size();
    Put(v, 0, 400, 0, 0, kColorGreen);
    Put(v, 639, 400, 0, 0, kColorGreen);
    AddRun(draws, GL_LINES, 0, from, v.size());
    from = v.size();
    for (int i = 0; i < 60 * scale; ++i)
        PutCell(v, i & 255, (i * 13) % 624, (i * 7) % 384, kColorWhite);
    for (int i = 0; i < 4 * scale; ++i)
        PutCell(v, i & 255, (i * 29) % 600, (i * 17) % 360, 0xFFFFFFC0u, 32, 32);
    AddRun(draws, GL_QUADS, atlas, from, v.size());
    from = v.size();
    uint32_t top = PackColor(20, 30, 80, 255), bottom = PackColor(10, 10, 30, 255);
    PutRect(v, 0, 0, 640, 28, top, top, bottom, bottom);
    AddRun(draws, GL_QUADS, 0, from, v.size());
    from = v.size();
    Put(v, 0, 28, 0, 0, PackColor(80, 120, 255, 255));
    Put(v, 639, 28, 0, 0, PackColor(80, 120, 255, 255));
    AddRun(draws, GL_LINES, 0, from, v.size());
    from = v.size();
    const float u = float(kOtherSide) / 64.0f;
    Put(v, 4, 0, 0, 0, kColorWhite);
    Put(v, 4 + kOtherSide, 0, u, 0, kColorWhite);
    Put(v, 4 + kOtherSide, kOtherSide, u, u, kColorWhite);
    Put(v, 4, kOtherSide, 0, u, kColorWhite);
    AddRun(draws, GL_QUADS, other, from, v.size());
    from = v.size();
    for (int i = 0; i < 12 * scale; ++i)
        PutCell(v, i & 255, 44 + (i % 64) * 9, 8 + ((i / 64) % 2) * 10, kColorYellow);
    AddRun(draws, GL_QUADS, atlas, from, v.size());
    from = v.size();
    for (int i = 0; i < 3; ++i) {
        int x = 616 - i * 22;
        Put(v, x + 8, 6, 0, 0, PackColor(230, 230, 240, 255));
        Put(v, x, 22, 0, 0, PackColor(40, 120, 200, 255));
        Put(v, x + 16, 22, 0, 0, PackColor(40, 120, 200, 255));
    }
    AddRun(draws, GL_TRIANGLES, 0, from, v.size());
    DrawRuns(v, draws);
}

// The turned sprites with OpenGL's matrix stack: each sprite a draw of its own between
// glPushMatrix and glPopMatrix, as a renderer that kept the transform in OpenGL would have
// to send them.
void TwinTurnedSprites(std::vector<Vertex>& v, GLuint atlas, int n) {
    v.clear();
    for (int i = 0; i < n; ++i) PutCell(v, i & 255, -8, -8, kColorWhite);
    glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    const Vertex* base = v.data();
    glVertexPointer(2, GL_FLOAT, sizeof(Vertex), &base->x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(Vertex), &base->s);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(Vertex), base->color);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, atlas);
    for (int i = 0; i < n; ++i) {
        glPushMatrix();
        glTranslatef(float((i & 511) + 8), float(((i >> 1) & 255) + 8), 0);
        glRotatef(float(i * 7 % 360), 0, 0, 1);
        glDrawArrays(GL_QUADS, 4 * i, 4);
        glPopMatrix();
    }
    glPopClientAttrib();
    glPopAttrib();
}

// How many pixels of one frame of each differ.
int DifferingPixels(const std::function<void()>& a, const std::function<void()>& b) {
    ClearFrame();
    a();
    Ref<Canvas> first = WholeFrame();
    ClearFrame();
    b();
    Ref<Canvas> second = WholeFrame();
    int n = 0;
    for (int32_t i = 0; i < first->getPixelCount(); ++i)
        n += first->getPixelByIndex(i) != second->getPixelByIndex(i);
    return n;
}

// The renderer's draw calls for one run of the work.
uint64_t DrawsOf(const std::function<void()>& work) {
    const uint64_t before = g_renderer.counts().draws;
    work();
    EndFrame();
    return g_renderer.counts().draws - before;
}

// Times `frames` frames of each side and compares one frame of each.
Timing TimeFrames(const std::function<void()>& engineFrame, const std::function<void()>& twinFrame,
                  int frames, bool* samePixels) {
    ClearFrame();
    engineFrame();
    Ref<Canvas> engine = WholeFrame();
    ClearFrame();
    twinFrame();
    Ref<Canvas> twin = WholeFrame();
    *samePixels = SameFrame(engine.get(), twin.get());
    ClearFrame();
    auto run = [frames](const std::function<void()>& frame) {
        return [frames, &frame] {
            for (int i = 0; i < frames; ++i) {
                frame();
                EndFrame();
            }
        };
    };
    return TimeAgainstTwin(run(engineFrame), run(twinFrame));
}

// The Texture held by the script global `name`.
Texture* GlobalTexture(HSQUIRRELVM v, const char* name) {
    sq_pushroottable(v);
    sq_pushstring(v, name, -1);
    if (SQ_FAILED(sq_rawget(v, -2))) Fail(std::string("no global ") + name);
    Texture* texture = GetTexture(v, -1);
    sq_pop(v, 2);
    if (!texture) Fail(std::string(name) + " is not a texture");
    return texture;
}

std::string Joined(const std::vector<std::string>& parts) {
    std::string all;
    for (const std::string& p : parts) all += (all.empty() ? "" : ", ") + p;
    return all;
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
        Ref<Canvas> atlasCanvas = AtlasCanvas(), otherCanvas = OtherCanvas();
        PushCanvas(v, atlasCanvas.get());
        Value atlasValue(v, -1);
        PushCanvas(v, otherCanvas.get());
        Value otherValue(v, -1);
        sq_pop(v, 2);
        Call(v, "Setup", {&atlasValue, &otherValue});
        const GLuint atlas = GlobalTexture(v, "atlas")->getName();
        const GLuint other = GlobalTexture(v, "other")->getName();

        std::vector<Vertex> vertices;
        std::vector<Draw> draws;
        std::vector<std::string> mismatches;
        Table sprites(
            "DrawSubImage 16x16 from one atlas against one client vertex array (median of 9 runs)");
        for (int n : {1000, 10000, 100000}) {
            Value count = Integer(v, n);
            const int frames = std::max(1, kSpritesPerRun / n);
            bool same = false;
            Timing t = TimeFrames([&] { Call(v, "Sprites", {&count}); },
                                  [&] { TwinSprites(vertices, draws, atlas, n); }, frames, &same);
            const double perRun = double(frames) * n;
            sprites.add(std::to_string(n) + " sprites per frame", "one glDrawArrays", "sprites/s",
                        t, perRun, perRun);
            if (!same) mismatches.push_back(std::to_string(n) + " sprites");
        }
        sprites.note(
            std::string("renderer: ") + reinterpret_cast<const char*>(glGetString(GL_RENDERER)) +
            "; every frame ends with a one-pixel read-back; a run is as many frames as make " +
            std::to_string(kSpritesPerRun) + " sprites.");
        sprites.print();

        Table mixed("A frame mixed like the demo's against its batched twin (median of 9 runs)");
        for (int scale : {1, 10}) {
            Value scaleValue = Integer(v, scale);
            const int frames = 200 / scale;
            bool same = false;
            Timing t =
                TimeFrames([&] { Call(v, "Mixed", {&scaleValue}); },
                           [&] { TwinMixed(vertices, draws, atlas, other, scale); }, frames, &same);
            const int calls = 120 * scale + 2 + 60 * scale + 4 * scale + 3 + 12 * scale + 3;
            mixed.add("mixed frame x" + std::to_string(scale) + ", " + std::to_string(calls) +
                          " draw calls",
                      "vertex arrays, " + std::to_string(draws.size()) + " draws", "frames/s", t,
                      frames, frames);
            if (!same) mismatches.push_back("mixed frame x" + std::to_string(scale));
        }
        mixed.note(
            "a frame at scale s: 120s points, a rectangle, a line, 60s sprites and 4s "
            "translucent 32x32 sprites of the atlas, a shaded rectangle, a line, an image "
            "of a second texture, 12s tinted sprites of the atlas, 3 shaded triangles.");
        mixed.note(mismatches.empty() ? "every engine frame has the same pixels as its twin's."
                                      : "engine frames whose pixels differ from the twin's: " +
                                            Joined(mismatches) + ".");
        mixed.print();

        Table turned("Sprites each turned by its own transform (median of 9 runs)");
        std::vector<std::string> drawCounts, differences;
        for (int n : {1000, 10000}) {
            Value count = Integer(v, n);
            const int frames = std::max(1, kSpritesPerRun / 2 / n);
            const double perRun = double(frames) * n;
            auto engineFrame = [&] { Call(v, "TurnedSprites", {&count}); };
            bool same = false;
            Timing plain = TimeFrames(engineFrame, [&] { Call(v, "Sprites", {&count}); }, frames, &same);
            turned.add(std::to_string(n) + " turned sprites per frame",
                       "the same script's plain sprites", "sprites/s", plain, perRun, perRun);
            auto matrixFrame = [&] { TwinTurnedSprites(vertices, atlas, n); };
            Timing matrix = TimeFrames(engineFrame, matrixFrame, frames, &same);
            turned.add(std::to_string(n) + " turned sprites per frame",
                       "C++, OpenGL matrix stack, a draw per sprite", "sprites/s", matrix, perRun,
                       perRun);
            drawCounts.push_back(std::to_string(n) + " turned sprites " +
                                 std::to_string(DrawsOf(engineFrame)) + ", as many plain ones " +
                                 std::to_string(DrawsOf([&] { Call(v, "Sprites", {&count}); })));
            differences.push_back(std::to_string(n) + " sprites: " +
                                  std::to_string(DifferingPixels(engineFrame, matrixFrame)));
        }
        turned.note("each turned sprite: PushTransform, Translate, Rotate, DrawSubImage, "
                    "PopTransform; the renderer applies the transform to the corners as it "
                    "batches them.");
        turned.note("OpenGL draw calls per frame (the renderer's count): " + Joined(drawCounts) +
                    "; the matrix twin makes one per sprite.");
        turned.note("pixels where the matrix twin's frame differs (its float matrices round a "
                    "few corners the other way): " + Joined(differences) + ".");
        turned.print();
    }
    ShutdownScript(host);
    ShutdownVideo();
    return 0;
}
