/*
 * Flips rows between top-left and bottom-left origins in wrapping arithmetic.
 */
#include "graphics/scissor_box.h"

ScissorBox ScissorBoxFromRect(const Rect& r, int32_t windowHeight) {
    // With windowHeight 480, y2 = 19 gives y = 480 - 19 - 1 = 460.
    return ScissorBox{r.x1, WrapSub(WrapSub(windowHeight, r.y2), 1), RectWidth(r), RectHeight(r)};
}

Rect RectFromScissorBox(const ScissorBox& box, int32_t windowHeight) {
    int32_t y1 = WrapSub(windowHeight, WrapAdd(box.y, box.height));
    return Rect{box.x, y1, WrapSub(WrapAdd(box.x, box.width), 1),
                WrapSub(WrapAdd(y1, box.height), 1)};
}
