#pragma once
#include <cstdint>
#include "graphics/draw_batch.h"
#include "graphics/gl_state.h"

// Sends the draw functions' primitives to OpenGL and owns the GL state drawing changes.
//
// Batched (the default): each primitive is appended to the batch, which goes to OpenGL as
// one glDrawArrays from client vertex arrays when the next primitive needs another primitive
// type or texture (untextured counting as one), when the buffer is full, and before anything
// that reads or presents the frame or changes state the batch depends on: ShowFrame,
// CloneFrame, SetFrameScissor, a change of fullscreen, and a texture's update or deletion
// while the batch draws it. Whatever adds such state later (a transform, a blend mode, a
// render target, text from an atlas texture) calls flush() before changing it, or makes it
// part of the batch's key.
//
// Immediate: each primitive is sent as it comes, with glBegin/glEnd, binding and enabling
// its texture around it: the engine's original drawing path, kept so that tests can compare
// every scene both ways, byte for byte. It is chosen when the window opens if the
// environment variable ORVANE_DRAWING is "immediate", and can be switched at run time.
class Renderer {
public:
    // A new window's context, in its initial state; reads ORVANE_DRAWING.
    void open();
    // The window is gone: what is batched is dropped unsent.
    void close();

    void setImmediate(bool immediate);
    bool isImmediate() const { return immediate_; }

    // Draws a primitive of n corners (1, 2, 3 or 4 as its type needs) with the texture
    // (0: untextured; a textured primitive's colour is the first corner's).
    void draw(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n);
    // Sends what is batched.
    void flush();

    // For texture creation and read-back: binds the texture (no flush needed, a batch binds
    // its own texture when it is sent).
    void bindTexture(uint32_t name) { gl_.bindTexture(name); }
    // Before a texture's texels change: flushes when the batch draws it, then binds it.
    void bindTextureForUpdate(uint32_t name);
    // Deletes the OpenGL texture, drawing first what the batch still needs of it.
    void deleteTexture(uint32_t name);

    // For code outside the renderer that changes texture bindings, enables or client arrays
    // by itself: what the renderer last set can no longer be trusted.
    void forgetGlState() { gl_.forget(); }

    // How many primitives were drawn and how many OpenGL draws sent them, since open().
    struct Counts {
        uint64_t primitives = 0;
        uint64_t draws = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    bool immediate_ = false;
    GlState gl_;
    Counts counts_;
    DrawBatch batch_;
};

// The renderer of the one window.
extern Renderer g_renderer;

// Whether ORVANE_DRAWING asks for the immediate path (its value is exactly "immediate").
bool ImmediateDrawingRequested();
