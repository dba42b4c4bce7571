#pragma once
#include <GL/gl.h>
#include <cstdint>
#include "graphics/draw_batch.h"
#include "graphics/gl_state.h"

// Sends the draw functions' primitives to OpenGL and owns the GL state drawing changes.
//
// Batched (the default): each primitive is appended to the batch, which goes to OpenGL in
// one draw call from client vertex arrays when the next primitive needs another primitive
// type or texture (untextured counting as one), when the buffer is full, and before every
// other OpenGL call the engine makes that reads or presents the frame or changes state:
// ShowFrame, CloneFrame, a scissor box that differs from the current one, anything done to
// a texture (creation, update, read-back, deletion), and a change of fullscreen. Those are
// the points where Mesa ends its own batch of immediate-mode primitives too, so batches
// split where the unbatched path's do and every frame keeps the same pixels. Whatever adds
// such state later (a transform, a blend mode, a render target, text from an atlas texture)
// flushes before changing it, or makes it part of the batch's key.
//
// Immediate: each primitive is sent as it comes, with glBegin/glEnd, binding and enabling
// its texture around it: the engine's original drawing path, kept so that tests can compare
// every scene both ways, byte for byte. It is chosen when the window opens if the
// environment variable ORVANE_DRAWING is "immediate", and can be switched at run time.
class Renderer {
public:
    // A new window's context of the given size, in its initial state (whole-window scissor
    // box); reads ORVANE_DRAWING.
    void open(int32_t width, int32_t height);
    // The window is gone: what is batched is dropped unsent.
    void close();

    void setImmediate(bool immediate);
    bool isImmediate() const { return immediate_; }

    // Draws a primitive of n corners (1, 2, 3 or 4 as its type needs) with the texture
    // (0: untextured; a textured primitive's corners all carry its mask).
    void draw(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n);
    // Sends what is batched.
    void flush();

    // The scissor box in OpenGL's window coordinates; a box equal to the current one
    // changes nothing. A negative size goes to OpenGL, which refuses it.
    void setScissor(int32_t x, int32_t y, int32_t width, int32_t height);

    // Before any work on a texture (creation, texel update, read-back): sends the batch and
    // binds the texture.
    void beginTextureWork(uint32_t name);
    // Sends the batch and deletes the OpenGL texture.
    void deleteTexture(uint32_t name);

    // How many primitives were drawn and how many OpenGL draw calls sent them, since open().
    struct Counts {
        uint64_t primitives = 0;
        uint64_t draws = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    // Whether every corner lies inside the window, where OpenGL does not clip it.
    bool insideWindow(const DrawCorner* corners, int n) const;

    // Draws the batch's runs with one call where the driver has glMultiDrawArrays.
    void drawRuns();

    bool immediate_ = false;
    PFNGLMULTIDRAWARRAYSPROC multiDrawArrays_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    GlState gl_;
    Counts counts_;
    DrawBatch batch_;
};

// The renderer of the one window.
extern Renderer g_renderer;

// Whether ORVANE_DRAWING asks for the immediate path (its value is exactly "immediate").
bool ImmediateDrawingRequested();
