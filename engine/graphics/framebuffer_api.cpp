/*
 * Looks up the OpenGL framebuffer functions at run time and wraps a framebuffer, with an optional
 * renderbuffer, as one object. The table is filled completely or left empty, and needs a current
 * GL context to load. A GlFramebuffer calls through the table given to create(), so that table
 * must be loaded first and outlive it. create() comes before either attach call; these leave the
 * framebuffer bound.
 */
#include "graphics/framebuffer_api.h"
#include <SDL.h>
#include <cstdlib>

namespace {

template <class F>
void Load(F& entry, const char* name, const char* suffix) {
    char full[64];
    // For example, glBindFramebuffer with EXT gives glBindFramebufferEXT.
    SDL_snprintf(full, sizeof full, "%s%s", name, suffix);
    entry = reinterpret_cast<F>(SDL_GL_GetProcAddress(full));
}

bool VersionAtLeast3() {
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // atoi stops at the first dot, so "2.1" gives 2. The string is null without a context.
    return version && std::atoi(version) >= 3;
}

}  // namespace

bool FramebufferApi::load() {
    *this = FramebufferApi();
    const char* suffix = nullptr;
    if (VersionAtLeast3() || SDL_GL_ExtensionSupported("GL_ARB_framebuffer_object"))
        suffix = "";
    else if (SDL_GL_ExtensionSupported("GL_EXT_framebuffer_object") &&
             SDL_GL_ExtensionSupported("GL_EXT_framebuffer_blit"))
        suffix = "EXT";
    if (!suffix) return false;
    Load(genFramebuffers, "glGenFramebuffers", suffix);
    Load(deleteFramebuffers, "glDeleteFramebuffers", suffix);
    Load(bindFramebuffer, "glBindFramebuffer", suffix);
    Load(framebufferTexture2D, "glFramebufferTexture2D", suffix);
    Load(checkFramebufferStatus, "glCheckFramebufferStatus", suffix);
    Load(genRenderbuffers, "glGenRenderbuffers", suffix);
    Load(deleteRenderbuffers, "glDeleteRenderbuffers", suffix);
    Load(bindRenderbuffer, "glBindRenderbuffer", suffix);
    Load(renderbufferStorage, "glRenderbufferStorage", suffix);
    Load(framebufferRenderbuffer, "glFramebufferRenderbuffer", suffix);
    Load(blitFramebuffer, "glBlitFramebuffer", suffix);
    const bool all = genFramebuffers && deleteFramebuffers && bindFramebuffer &&
                     framebufferTexture2D && checkFramebufferStatus && genRenderbuffers &&
                     deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
                     framebufferRenderbuffer && blitFramebuffer;
    // One missing function empties the whole table, so no caller finds it half filled.
    if (!all) *this = FramebufferApi();
    return all;
}

void GlFramebuffer::create(const FramebufferApi* api) {
    reset();
    api_ = api;
    api_->genFramebuffers(1, &framebuffer_);
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
}

bool GlFramebuffer::complete() const {
    // Asks about whichever framebuffer is bound, so both attach calls bind theirs first.
    return api_->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

bool GlFramebuffer::attachTexture(uint32_t texture) {
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    api_->framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    return complete();
}

bool GlFramebuffer::attachRenderbuffer(int32_t width, int32_t height) {
    api_->bindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    // Made once; a later call only gives the same renderbuffer new storage.
    if (!renderbuffer_) api_->genRenderbuffers(1, &renderbuffer_);
    api_->bindRenderbuffer(GL_RENDERBUFFER, renderbuffer_);
    api_->renderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    api_->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  renderbuffer_);
    return complete();
}

void GlFramebuffer::reset() {
    // create() calls reset() before replacing api_, so old names are deleted through the table
    // that made them.
    if (api_ && framebuffer_) api_->deleteFramebuffers(1, &framebuffer_);
    if (api_ && renderbuffer_) api_->deleteRenderbuffers(1, &renderbuffer_);
    forget();
}
