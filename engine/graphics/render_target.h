#pragma once
#include <cstdint>
#include "graphics/texture.h"

// Drawing into a texture instead of the frame. The target is the texture's image (its
// top-left width x height texels, origin top-left, y downward), drawn with the frame's
// projection and viewport: a draw gives the target the pixels it gives the frame at the same
// position. Transforms, blend mode and the scissor box (in target pixels, cut to the image)
// apply as they do to the frame. The target keeps a reference to its texture: releasing
// every other one changes nothing until another target (or none) is set. All of these need
// an open window.

// Sets the target; null goes back to the frame. False when the context has no framebuffer
// objects (or cannot draw into the texture); nothing changes then.
bool SetRenderTarget(Texture* texture);
// The target, or null while drawing goes into the frame.
Texture* GetRenderTarget();
bool IsRenderTarget(const Texture* texture);

// Tells the renderer where drawing goes now: the target, the logical frame or the window.
// Called whenever one of them changes.
void UpdateDestination();

// The window is going: drawing goes back to the frame and the target's reference is given
// back (its OpenGL objects are deleted only when the context is still there).
void ReleaseRenderTarget(bool contextAlive);
