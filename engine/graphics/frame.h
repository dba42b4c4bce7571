#pragma once
#include <cstdint>
#include "geometry/rect.h"
#include "graphics/canvas.h"
#include "graphics/scissor_box.h"

// The frame being drawn: the window's back buffer, or the offscreen frame of a logical frame
// size (logical_frame.h). All of these need an open window.

// Shows what was drawn (buffer swap; a logical frame is first copied into the window,
// scaled) and clears the next frame inside the scissor box. Callers make sure no render
// target is set.
void ShowFrame();

// The scissor box, in the pixels of what is drawn into (window, logical frame or render
// target), top-left origin. A box of negative size is refused and the box stays.
void SetFrameScissor(const Rect& r);
Rect GetFrameScissor();

// Copies the frame (never a render target) into a new canvas, top row first: the whole
// frame without a section, else the section, which must be valid and wholly inside the
// frame (empty otherwise).
Ref<Canvas> CaptureFrame(const Rect* section);
