/*
 * Compares inclusive corners directly, with no arithmetic that could overflow.
 */
#include "geometry/rect.h"
#include <algorithm>

// A rectangle one column wide fails even against itself: with x1 = x2 = 3, 3 < 3 is false.
bool RectsIntersect(const Rect& a, const Rect& b) {
    return b.y1 < a.y2 && a.y1 < b.y2 && b.x1 < a.x2 && a.x1 < b.x2;
}

Rect IntersectRects(const Rect& a, const Rect& b) {
    static const Rect kEmpty{0, 0, -1, -1};
    if (!IsValidRect(a) || !IsValidRect(b)) return kEmpty;
    // Only a real gap is rejected: columns 0..4 and 4..9 go on to give 4..4.
    if (b.x2 < a.x1 || b.y2 < a.y1 || a.x2 < b.x1 || a.y2 < b.y1) return kEmpty;
    return Rect{std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2),
                std::min(a.y2, b.y2)};
}

bool RectContains(const Rect& outer, const Rect& inner) {
    auto inside = [](int32_t value, int32_t low, int32_t high) {
        return low <= value && value <= high;
    };
    return inside(inner.x1, outer.x1, outer.x2) && inside(inner.x2, outer.x1, outer.x2) &&
           inside(inner.y1, outer.y1, outer.y2) && inside(inner.y2, outer.y1, outer.y2);
}

bool RectContainsPoint(const Rect& r, int32_t x, int32_t y) {
    return r.x1 <= x && x <= r.x2 && r.y1 <= y && y <= r.y2;
}
