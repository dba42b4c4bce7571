#pragma once
#include <GL/gl.h>
#include <cstdint>
#include <utility>

// OpenGL's framebuffer objects, which render targets and the logical frame are made of:
// drawing into a texture or an offscreen buffer instead of the window, and copying one
// framebuffer into another, scaled. The entry points belong to one context.
struct FramebufferApi {
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers = nullptr;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers = nullptr;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer = nullptr;
    PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
    PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer = nullptr;

    // Loads the current context's entry points: OpenGL 3.0's (ARB_framebuffer_object has the
    // same), else those of EXT_framebuffer_object with EXT_framebuffer_blit (the same enums).
    // False, with every entry null, when the context has neither.
    bool load();
    bool loaded() const { return blitFramebuffer != nullptr; }
};

// One framebuffer object with its colour attachment: a texture someone else owns, or a
// renderbuffer of its own. Deleted when the holder goes; forget() when the context is gone.
class GlFramebuffer {
public:
    GlFramebuffer() = default;
    ~GlFramebuffer() { reset(); }
    GlFramebuffer(const GlFramebuffer&) = delete;
    GlFramebuffer& operator=(const GlFramebuffer&) = delete;
    GlFramebuffer(GlFramebuffer&& o) noexcept { *this = std::move(o); }
    GlFramebuffer& operator=(GlFramebuffer&& o) noexcept {
        if (this != &o) {
            reset();
            api_ = o.api_, framebuffer_ = o.framebuffer_, renderbuffer_ = o.renderbuffer_;
            o.forget();
        }
        return *this;
    }

    // Makes the framebuffer (no attachment yet) and leaves it bound; api must outlive it.
    void create(const FramebufferApi* api);
    // Attaches the texture's level 0, or a new RGBA renderbuffer of this size; leaves the
    // framebuffer bound. False when OpenGL does not call the framebuffer complete.
    bool attachTexture(uint32_t texture);
    bool attachRenderbuffer(int32_t width, int32_t height);

    uint32_t name() const { return framebuffer_; }
    explicit operator bool() const { return framebuffer_ != 0; }
    // Deletes both objects (the context must be current).
    void reset();
    void forget() { api_ = nullptr, framebuffer_ = 0, renderbuffer_ = 0; }

private:
    bool complete() const;

    const FramebufferApi* api_ = nullptr;
    GLuint framebuffer_ = 0;
    GLuint renderbuffer_ = 0;
};
