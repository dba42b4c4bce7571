#pragma once
#include <cstdint>
#include "geometry/rect.h"

// OpenGL's scissor box in the window: origin at the window's bottom-left corner.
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
