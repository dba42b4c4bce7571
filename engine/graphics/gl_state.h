#pragma once
#include <cstdint>
#include <optional>
#include "graphics/blend_mode.h"
#include "graphics/draw_batch.h"

struct FramebufferApi;

// The OpenGL state that drawing changes from one primitive to the next, as the renderer last
// set it. Each setter calls OpenGL only when the value really changes. A new context starts
// from OpenGL's defaults (reset); once the context is gone, forget() makes the next setter of
// each kind call OpenGL whatever it holds. Nothing else in the engine changes this state.
//
// The renderer flushes its batch before any of it changes. (The transform is not OpenGL
// state: the renderer applies it to the corners it batches.)
class GlState {
public:
    // A new context of a window of this size.
    void reset(int32_t width, int32_t height);
    void forget();

    // The texture bound to GL_TEXTURE_2D.
    void bindTexture(uint32_t name);
    // OpenGL binds texture 0 in place of a texture that is deleted while bound.
    void textureDeleted(uint32_t name);
    // The immediate-mode textured draw binds, enables and disables by itself.
    void noteImmediateTexturedDraw(uint32_t name);

    // GL_TEXTURE_2D enabled or not.
    void setTexturing(bool on);

    // The scissor box in OpenGL's window coordinates. OpenGL refuses a negative size and
    // keeps its box; so does this record.
    bool scissorIs(int32_t x, int32_t y, int32_t width, int32_t height) const;
    void setScissor(int32_t x, int32_t y, int32_t width, int32_t height);

    // The client vertex arrays a batch is drawn from: positions and colours always, texture
    // coordinates for textured batches, all pointing into the batch's vertices.
    void setArrays(const BatchVertex* vertices, bool texCoords);

    // GL_BLEND and the blend function of a mode.
    void setBlendMode(BlendMode mode);

    // The framebuffer drawn into (0: the window's), bound for drawing and reading.
    void bindFramebuffer(const FramebufferApi& api, uint32_t name);
    // Something bound another framebuffer behind this record's back.
    void forgetFramebuffer() { framebuffer_.reset(); }

    // The viewport (0, 0, width, height) and its projection of pixel positions with y
    // downward: the window's rows are stored bottom row first, so its projection turns y
    // over (top 0); an offscreen surface's are stored top row first, as a texture's image
    // is, and its projection keeps y as it is (bottom 0). OpenGL rasterises both alike, row
    // for row as stored, so a draw gives the same pixels on each.
    void setSurface(int32_t width, int32_t height, bool topRowFirst);

private:
    struct Surface {
        int32_t width, height;
        bool topRowFirst;
    };
    struct BlendFunc {
        uint32_t source, destination;
    };
    std::optional<bool> blending_;
    std::optional<BlendFunc> blendFunc_;
    std::optional<uint32_t> framebuffer_;
    std::optional<Surface> surface_;

    std::optional<uint32_t> boundTexture_;
    std::optional<bool> texturing_;
    std::optional<bool> vertexArrays_;  // GL_VERTEX_ARRAY and GL_COLOR_ARRAY together
    std::optional<bool> texCoordArray_;
    const BatchVertex* arrays_ = nullptr;  // what the array pointers point to
    struct Box {
        int32_t x, y, width, height;
    };
    std::optional<Box> scissor_;
};
