#pragma once
#include <cstdint>

// Where the pointer is in the frame the game draws, given where it is in the window. When the
// game draws a frame of its own size that is shown scaled (a logical frame size), graphics
// sets the mapping each time it presents one; input reports mouse positions and motions
// through it. Without one the mapping is the identity: frame pixels are window pixels.
//
// A window pixel lies in frame pixel floor((x - originX) / scale): the frame's top-left
// corner is shown at (originX, originY), each of its pixels as scale x scale window pixels.
// Positions over the bars around the frame lie outside it (negative, or past its size).
struct PointerMapping {
    int32_t originX = 0;
    int32_t originY = 0;
    int32_t scale = 1;  // at least 1
};

void SetPointerMapping(const PointerMapping& mapping);
const PointerMapping& GetPointerMapping();

int32_t WindowToFrameX(int32_t x);
int32_t WindowToFrameY(int32_t y);
