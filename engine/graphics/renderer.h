#pragma once
#include <GL/gl.h>
#include <cstdint>
#include "geometry/rect.h"
#include "graphics/blend_mode.h"
#include "graphics/draw_batch.h"
#include "graphics/framebuffer_api.h"
#include "graphics/gl_state.h"
#include "graphics/transform.h"

// Where the renderer draws (render_target.h decides it).
struct Destination {
    uint32_t framebuffer = 0;  // 0: the window's
    // The viewport: the size positions are projected onto, where OpenGL clips. A render
    // target gets the frame's (when it is not larger), so that its pixels are the frame's.
    int32_t width = 0, height = 0;
    bool topRowFirst = false;  // offscreen surfaces; the window stores its bottom row first
    // The part drawing may change, from the top-left corner (a render target's image inside
    // its texture); the scissor box is cut to it. The whole viewport for the window.
    int32_t areaWidth = 0, areaHeight = 0;
};

// The scissor box as the game sets it: the destination's pixels, top-left origin.
struct ScissorArea {
    int32_t x, y, width, height;
};

// Sends the draw functions' primitives to OpenGL and owns the GL state drawing changes.
//
// Batched (the default): each primitive is appended to the batch, which goes to OpenGL in
// one draw call from client vertex arrays when the next primitive needs another primitive
// type or texture (untextured counting as one), when the buffer is full, and before every
// other OpenGL call the engine makes that reads or presents the frame or changes state:
// ShowFrame, CloneFrame, a scissor box that differs from the current one, anything done to
// a texture (creation, update, read-back, deletion), a change of fullscreen, of blend mode
// or of destination. Those are the points where Mesa ends its own batch of immediate-mode
// primitives too, so batches split where the unbatched path's do and every frame keeps the
// same pixels.
//
// The transform is applied here, on the CPU, to each corner as it is appended: a batch goes
// on across transform changes (a sprite rotated by its own transform costs no draw call), and
// both paths draw the same transformed floats. Untransformed corners are the integers
// converted exactly as glVertex2i converts them.
//
// Immediate: each primitive is sent as it comes, with glBegin/glEnd, binding and enabling
// its texture around it: the engine's original drawing path, kept so that tests can compare
// every scene both ways, byte for byte. It is chosen when the window opens if the
// environment variable ORVANE_DRAWING is "immediate", and can be switched at run time.
class Renderer {
public:
    // A new window's context of the given size, in its initial state (identity transform,
    // alpha blending, drawing into the window, whole-window scissor box); reads
    // ORVANE_DRAWING and which framebuffer functions the context has.
    void open(int32_t width, int32_t height);
    // The window is gone: what is batched is dropped unsent.
    void close();

    void setImmediate(bool immediate);
    bool isImmediate() const { return immediate_; }

    // Draws a primitive of n corners (1, 2, 3 or 4 as its type needs) with the texture
    // (0: untextured; a textured primitive's corners all carry its mask), through the
    // current transform.
    void draw(Primitive primitive, uint32_t texture, const DrawCorner* corners, int n);
    // Sends what is batched.
    void flush();

    // The transform the next corners are drawn with, and the saved ones.
    TransformStack& transforms() { return transforms_; }

    // Sends the batch when the mode changes.
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const { return blendMode_; }

    // Sends the batch when the destination or the scissor box changes.
    void setDestination(const Destination& destination, const ScissorArea& scissor);
    const Destination& destination() const { return destination_; }

    // The scissor box; one equal to the current one changes nothing. A negative size is
    // refused (the box stays), as OpenGL refuses it.
    void setScissor(const ScissorArea& area);
    const ScissorArea& scissor() const { return scissor_; }

    // Fills the destination inside the scissor box with the colour (packed 0xRRGGBBAA).
    void clear(uint32_t color);

    // Before any work on a texture (creation, texel update, read-back): sends the batch and
    // binds the texture.
    void beginTextureWork(uint32_t name);
    // Sends the batch and deletes the OpenGL texture.
    void deleteTexture(uint32_t name);

    // The context's framebuffer functions, or null where it has none (no render targets).
    const FramebufferApi* framebuffers() const { return framebuffers_.loaded() ? &framebuffers_ : nullptr; }
    // Around OpenGL calls that bind framebuffers of their own (making or presenting one):
    // sends the batch first, binds the destination's framebuffer again after.
    void beginFramebufferWork();
    void endFramebufferWork();

    // How many primitives were drawn and how many OpenGL draw calls sent them, since open().
    struct Counts {
        uint64_t primitives = 0;
        uint64_t draws = 0;
    };
    const Counts& counts() const { return counts_; }

private:
    // Whether every position lies inside the viewport, where OpenGL does not clip it.
    bool insideViewport(const float (*positions)[2], int n) const;
    // Sets OpenGL's box for the scissor area in the destination.
    void applyScissor();

    // Draws the batch's runs with one call where the driver has glMultiDrawArrays.
    void drawRuns();

    bool immediate_ = false;
    PFNGLMULTIDRAWARRAYSPROC multiDrawArrays_ = nullptr;
    FramebufferApi framebuffers_;
    Destination destination_;
    ScissorArea scissor_{0, 0, 0, 0};
    BlendMode blendMode_ = BlendMode::Alpha;
    TransformStack transforms_;
    GlState gl_;
    Counts counts_;
    DrawBatch batch_;
};

// The renderer of the one window.
extern Renderer g_renderer;

// Whether ORVANE_DRAWING asks for the immediate path (its value is exactly "immediate").
bool ImmediateDrawingRequested();
