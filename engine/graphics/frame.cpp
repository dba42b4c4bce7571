#include "graphics/frame.h"
#include <GL/gl.h>
#include "graphics/renderer.h"
#include "graphics/video.h"

void ShowFrame() {
    g_renderer.flush();
    SDL_GL_SwapWindow(g_video.window.get());
    glClear(GL_COLOR_BUFFER_BIT);
}

ScissorBox ScissorBoxFromRect(const Rect& r, int32_t windowHeight) {
    return ScissorBox{r.x1, WrapSub(WrapSub(windowHeight, r.y2), 1), RectWidth(r), RectHeight(r)};
}

Rect RectFromScissorBox(const ScissorBox& box, int32_t windowHeight) {
    int32_t y1 = WrapSub(windowHeight, WrapAdd(box.y, box.height));
    return Rect{box.x, y1, WrapSub(WrapAdd(box.x, box.width), 1),
                WrapSub(WrapAdd(y1, box.height), 1)};
}

void SetFrameScissor(const Rect& r) {
    ScissorBox box = ScissorBoxFromRect(r, g_video.windowHeight);
    g_renderer.setScissor(box.x, box.y, box.width, box.height);
}

Rect GetFrameScissor() {
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return RectFromScissorBox(ScissorBox{box[0], box[1], box[2], box[3]}, g_video.windowHeight);
}

Ref<Canvas> CaptureFrame(const Rect* section) {
    Rect region{0, 0, g_video.windowWidth - 1, g_video.windowHeight - 1};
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
    g_renderer.flush();
    // Rows arrive bottom first; 4-byte pixels need no row padding at the default alignment.
    glReadPixels(region.x1, g_video.windowHeight - region.y2 - 1, width, height, GL_RGBA,
                 GL_UNSIGNED_BYTE, canvas->getPixels());
    canvas->flipVertically();
    return canvas;
}
