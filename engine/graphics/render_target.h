#pragma once
#include <cstdint>
#include "graphics/texture.h"

// Drawing into a texture instead of the frame. The target is the texture's image (its
// top-left width x height texels, origin top-left, y downward), drawn with the frame's
// projection and viewport: a draw gives the target the pixels it gives the frame at the same
// position. Transforms and the blend mode apply as they do to the frame. The scissor box
// belongs to what is drawn into: a target starts with its whole image (and the box is always
// cut to the image), and the frame's box is back when drawing returns to the frame. The
// target keeps a reference to its texture: releasing every other one changes nothing until
// another target (or none) is set. All of these need an open window.

// Sets the target; null goes back to the frame. False when the context has no framebuffer
// objects (or cannot draw into the texture); nothing changes then.
bool SetRenderTarget(Texture* texture);
// The target, or null while drawing goes into the frame.
Texture* GetRenderTarget();
bool IsRenderTarget(const Texture* texture);

// Tells the renderer where drawing goes now (the target, the logical frame or the window),
// with the scissor box of that. Called whenever one of them changes.
void UpdateDestination();
// Makes the frame's scissor box its whole area: now, or when drawing returns to the frame.
void ResetFrameScissor();

// The window is going: drawing goes back to the frame and the target's reference is given
// back (its OpenGL objects are deleted only when the context is still there).
void ReleaseRenderTarget(bool contextAlive);
