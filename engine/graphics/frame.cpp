#include "graphics/frame.h"
#include <GL/gl.h>
#include "graphics/logical_frame.h"
#include "graphics/renderer.h"
#include "graphics/video.h"

void ShowFrame() {
    g_renderer.flush();
    if (HasLogicalFrame()) PresentLogicalFrame();
    SDL_GL_SwapWindow(g_video.window.get());
    glClear(GL_COLOR_BUFFER_BIT);
}

void SetFrameScissor(const Rect& r) {
    g_renderer.setScissor(ScissorArea{r.x1, r.y1, RectWidth(r), RectHeight(r)});
}

Rect GetFrameScissor() {
    const ScissorArea& a = g_renderer.scissor();
    return Rect{a.x, a.y, WrapSub(WrapAdd(a.x, a.width), 1), WrapSub(WrapAdd(a.y, a.height), 1)};
}

Ref<Canvas> CaptureFrame(const Rect* section) {
    const int32_t frameWidth = GetFrameWidth(), frameHeight = GetFrameHeight();
    Rect region{0, 0, frameWidth - 1, frameHeight - 1};
    if (section) {
        const Rect& r = *section;
        bool inside =
            IsValidRect(r) && r.x1 >= 0 && r.y1 >= 0 && r.x2 <= region.x2 && r.y2 <= region.y2;
        if (!inside) return nullptr;
        region = r;
    }
    int32_t width = RectWidth(region), height = RectHeight(region);
    if (width < 1 || height < 1) return nullptr;  // no window
    Ref<Canvas> canvas = NewCanvas(width, height);
    // The frame may not be what is drawn into now (a render target is).
    const uint32_t frame = LogicalFrameBuffer();
    const bool elsewhere = g_renderer.destination().framebuffer != frame;
    if (elsewhere) {
        g_renderer.beginFramebufferWork();
        g_renderer.framebuffers()->bindFramebuffer(GL_FRAMEBUFFER, frame);
    } else {
        g_renderer.flush();
    }
    // 4-byte pixels need no row padding at the default alignment. The window's rows arrive
    // bottom first; an offscreen frame's are stored top row first.
    const bool window = !HasLogicalFrame();
    glReadPixels(region.x1, window ? frameHeight - region.y2 - 1 : region.y1, width, height,
                 GL_RGBA, GL_UNSIGNED_BYTE, canvas->getPixels());
    if (elsewhere) g_renderer.endFramebufferWork();
    if (window) canvas->flipVertically();
    return canvas;
}
