#pragma once
#include <cstdint>
#include "geometry/rect.h"
#include "graphics/canvas.h"

// The frame being drawn in the open window. All of these need an open window.

// Shows what was drawn (buffer swap) and clears the next frame inside the scissor box.
void ShowFrame();

// OpenGL's scissor box: origin at the window's bottom-left corner.
struct ScissorBox {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};
// Conversions between window rectangles (top-left origin, inclusive) and scissor boxes;
// each is the exact inverse of the other.
ScissorBox ScissorBoxFromRect(const Rect& r, int32_t windowHeight);
Rect RectFromScissorBox(const ScissorBox& box, int32_t windowHeight);

void SetFrameScissor(const Rect& r);
Rect GetFrameScissor();

// Copies the back buffer into a new canvas, top row first: the whole window without a
// section, else the section, which must be valid and wholly inside the window (empty
// otherwise).
Ref<Canvas> CaptureFrame(const Rect* section);
