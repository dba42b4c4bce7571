#pragma once
#include <cstdint>
#include <optional>
#include "graphics/draw_batch.h"

// The OpenGL state that drawing changes from one primitive to the next, as the renderer last
// set it. Each setter calls OpenGL only when the value really changes. A new context starts
// from OpenGL's defaults (reset); once the context is gone, forget() makes the next setter of
// each kind call OpenGL whatever it holds. Nothing else in the engine changes this state.
//
// Later drawing state (blend mode, transform, render target) belongs here too, each with a
// setter that compares first; the renderer flushes its batch before any of them changes.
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

private:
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
