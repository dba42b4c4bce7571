#include "graphics/logical_frame.h"
#include <GL/gl.h>
#include <algorithm>
#include <utility>
#include "core/pointer_mapping.h"
#include "graphics/framebuffer_api.h"
#include "graphics/render_target.h"
#include "graphics/renderer.h"
#include "graphics/video.h"

namespace {

struct LogicalFrame {
    int32_t width = 0, height = 0;  // 0: none
    GlFramebuffer buffer;
};
LogicalFrame g_frame;

// The largest side OpenGL can hold in a renderbuffer and a viewport.
int32_t LargestSide() {
    GLint renderbuffer = 0, viewport[2] = {0, 0};
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &renderbuffer);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, viewport);
    return std::min({renderbuffer, viewport[0], viewport[1]});
}

}  // namespace

FrameLayout LetterboxLayout(int32_t frameWidth, int32_t frameHeight, int32_t windowWidth,
                            int32_t windowHeight) {
    const int32_t scale =
        std::max(1, std::min(windowWidth / frameWidth, windowHeight / frameHeight));
    // As SDL centres a logical size: halves rounded toward zero.
    return FrameLayout{int32_t((int64_t(windowWidth) - int64_t(frameWidth) * scale) / 2),
                       int32_t((int64_t(windowHeight) - int64_t(frameHeight) * scale) / 2),
                       scale};
}

FrameSizeStatus SetFrameSize(int32_t width, int32_t height) {
    if (width == g_frame.width && height == g_frame.height) return FrameSizeStatus::Ok;
    if (width == 0 && height == 0) {
        // Drawing goes back to the window before the frame goes.
        LogicalFrame old = std::move(g_frame);
        g_frame = LogicalFrame();
        UpdateDestination();
        ResetFrameScissor();
        SetPointerMapping(PointerMapping());
        return FrameSizeStatus::Ok;
    }
    const FramebufferApi* api = g_renderer.framebuffers();
    if (!api) return FrameSizeStatus::NotSupported;
    const int32_t largest = LargestSide();
    if (width > largest || height > largest) return FrameSizeStatus::TooLarge;
    g_renderer.beginFramebufferWork();
    GlFramebuffer buffer;
    buffer.create(api);
    const bool made = buffer.attachRenderbuffer(width, height);
    if (made) {
        // A new frame starts black, whatever the scissor box is.
        glDisable(GL_SCISSOR_TEST);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
    }
    g_renderer.endFramebufferWork();
    if (!made) return FrameSizeStatus::TooLarge;
    // The destination moves to the new frame before the old one goes.
    LogicalFrame old = std::move(g_frame);
    g_frame.buffer = std::move(buffer);
    g_frame.width = width;
    g_frame.height = height;
    UpdateDestination();
    old.buffer.reset();
    ResetFrameScissor();
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(g_video.window.get(), &windowWidth, &windowHeight);
    const FrameLayout layout = LetterboxLayout(width, height, windowWidth, windowHeight);
    SetPointerMapping(PointerMapping{layout.x, layout.y, layout.scale});
    return FrameSizeStatus::Ok;
}

bool HasLogicalFrame() { return g_frame.width > 0; }

int32_t GetFrameWidth() { return HasLogicalFrame() ? g_frame.width : g_video.windowWidth; }

int32_t GetFrameHeight() { return HasLogicalFrame() ? g_frame.height : g_video.windowHeight; }

uint32_t LogicalFrameBuffer() { return g_frame.buffer.name(); }

void PresentLogicalFrame() {
    const FramebufferApi& api = *g_renderer.framebuffers();
    int windowWidth = 0, windowHeight = 0;
    SDL_GL_GetDrawableSize(g_video.window.get(), &windowWidth, &windowHeight);
    const FrameLayout l = LetterboxLayout(g_frame.width, g_frame.height, windowWidth, windowHeight);
    SetPointerMapping(PointerMapping{l.x, l.y, l.scale});
    g_renderer.beginFramebufferWork();
    api.bindFramebuffer(GL_READ_FRAMEBUFFER, g_frame.buffer.name());
    api.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // Copies and clears are cut to the scissor box: the whole window here, bars included.
    glDisable(GL_SCISSOR_TEST);
    glClear(GL_COLOR_BUFFER_BIT);
    // The frame's rows are stored top row first, the window's bottom row first.
    const int32_t top = windowHeight - l.y;
    api.blitFramebuffer(0, 0, g_frame.width, g_frame.height, l.x, top,
                        l.x + g_frame.width * l.scale, top - g_frame.height * l.scale,
                        GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glEnable(GL_SCISSOR_TEST);
    g_renderer.endFramebufferWork();
}

void ReleaseLogicalFrame(bool contextAlive) {
    if (!contextAlive) g_frame.buffer.forget();
    g_frame = LogicalFrame();
    SetPointerMapping(PointerMapping());
}
