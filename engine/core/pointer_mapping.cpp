#include "core/pointer_mapping.h"

namespace {

PointerMapping g_mapping;

// Rounds toward negative infinity, so that the pixels left of or above the frame's first
// one are -1 and below, not 0.
int32_t ToFrame(int32_t position, int32_t origin, int32_t scale) {
    const int64_t offset = int64_t(position) - origin;
    const int64_t quotient = offset / scale;
    return int32_t(offset % scale < 0 ? quotient - 1 : quotient);
}

}  // namespace

void SetPointerMapping(const PointerMapping& mapping) {
    g_mapping = mapping;
    if (g_mapping.scale < 1) g_mapping.scale = 1;
}

const PointerMapping& GetPointerMapping() { return g_mapping; }

int32_t WindowToFrameX(int32_t x) { return ToFrame(x, g_mapping.originX, g_mapping.scale); }

int32_t WindowToFrameY(int32_t y) { return ToFrame(y, g_mapping.originY, g_mapping.scale); }
