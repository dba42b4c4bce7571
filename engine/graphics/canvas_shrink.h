#pragma once
#include <cstdint>
#include "graphics/canvas.h"

// A new canvas of width x height, at most the source's size, made by averaging the
// source pixels that each new pixel covers (a box filter). Colours are weighted by their
// alpha, so the colour of transparent pixels does not bleed into the visible ones.
Ref<Canvas> NewShrunkCanvas(const Canvas& source, int32_t width, int32_t height);

// The size that fits within maxSide x maxSide with the source's aspect: the longer side
// becomes maxSide, the other is rounded and at least 1. Sizes that fit stay as they are.
struct CanvasSize {
    int32_t width;
    int32_t height;
};
CanvasSize FitWithin(int32_t width, int32_t height, int32_t maxSide);
