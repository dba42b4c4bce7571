/*
 * Lets go of the render target first, so the later resets apply to the frame.
 */
#include "graphics/drawing_state.h"
#include "graphics/render_target.h"
#include "graphics/renderer.h"

void ResetDrawingState() {
    SetRenderTarget(nullptr);
    ResetFrameScissor();
    g_renderer.transforms().clear();
    g_renderer.setBlendMode(BlendMode::Alpha);
}
