#include "graphics/render_target.h"
#include <algorithm>
#include "graphics/framebuffer_api.h"
#include "graphics/logical_frame.h"
#include "graphics/renderer.h"
#include "graphics/video.h"

namespace {

struct RenderTarget {
    Ref<Texture> texture;
    GlFramebuffer buffer;  // made on first use, then kept
    ScissorArea frameScissor{0, 0, 0, 0};  // the frame's box while a target is set
};
RenderTarget g_target;

// Attaches the texture (0: none) to the target's framebuffer.
bool Attach(uint32_t texture) {
    g_renderer.beginFramebufferWork();
    const bool complete = g_target.buffer.attachTexture(texture);
    g_renderer.endFramebufferWork();
    return complete;
}

// The destination and its scissor box (the current one unless given).
void Update(const ScissorArea* scissor) {
    Destination d;
    const Texture* t = g_target.texture.get();
    if (t) {
        const int32_t width = t->getImageWidth(), height = t->getImageHeight();
        // The frame's viewport, grown where the image is larger.
        d = Destination{g_target.buffer.name(), std::max(GetFrameWidth(), width),
                        std::max(GetFrameHeight(), height), true, width, height};
    } else if (HasLogicalFrame()) {
        const int32_t width = GetFrameWidth(), height = GetFrameHeight();
        d = Destination{LogicalFrameBuffer(), width, height, true, width, height};
    } else {
        const int32_t width = g_video.windowWidth, height = g_video.windowHeight;
        d = Destination{0, width, height, false, width, height};
    }
    g_renderer.setDestination(d, scissor ? *scissor : g_renderer.scissor());
}

}  // namespace

void UpdateDestination() { Update(nullptr); }

void ResetFrameScissor() {
    const ScissorArea whole{0, 0, GetFrameWidth(), GetFrameHeight()};
    if (g_target.texture)
        g_target.frameScissor = whole;
    else
        g_renderer.setScissor(whole);
}

bool SetRenderTarget(Texture* texture) {
    if (texture == g_target.texture.get()) return true;
    if (!texture) {
        Ref<Texture> old = std::move(g_target.texture);
        Update(&g_target.frameScissor);
        Attach(0);  // the framebuffer holds on to no texture
        return true;
    }
    const FramebufferApi* api = g_renderer.framebuffers();
    if (!api) return false;
    if (!g_target.buffer) {
        g_renderer.beginFramebufferWork();
        g_target.buffer.create(api);
        g_renderer.endFramebufferWork();
    }
    if (!Attach(texture->getName())) {
        Attach(g_target.texture ? g_target.texture->getName() : 0);
        return false;
    }
    if (!g_target.texture) g_target.frameScissor = g_renderer.scissor();
    // The old target's reference goes after the destination has moved on.
    Ref<Texture> old = std::move(g_target.texture);
    g_target.texture = Ref<Texture>::share(texture);
    const ScissorArea whole{0, 0, texture->getImageWidth(), texture->getImageHeight()};
    Update(&whole);
    return true;
}

Texture* GetRenderTarget() { return g_target.texture.get(); }

bool IsRenderTarget(const Texture* texture) {
    return texture && texture == g_target.texture.get();
}

void ReleaseRenderTarget(bool contextAlive) {
    if (!contextAlive) g_target.buffer.forget();
    Ref<Texture> old = std::move(g_target.texture);
    g_target.buffer.reset();
}
