#pragma once
#include <cstdint>

// Integer rectangle with inclusive corners: it covers columns x1..x2 and rows y1..y2.
// Field arithmetic wraps like 32-bit two's complement; nothing forces a rectangle valid.
struct Rect {
    int32_t x1 = 0;
    int32_t y1 = 0;
    int32_t x2 = 0;
    int32_t y2 = 0;
};

// Wrapping 32-bit arithmetic (signed overflow would be undefined in C++).
inline int32_t WrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t WrapSub(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// The rectangle at x, y of the given size; a size of 0 or less gives an invalid one.
inline Rect MakeRect(int32_t x, int32_t y, int32_t width, int32_t height) {
    return Rect{x, y, WrapSub(WrapAdd(x, width), 1), WrapSub(WrapAdd(y, height), 1)};
}
inline int32_t RectWidth(const Rect& r) { return WrapAdd(WrapSub(r.x2, r.x1), 1); }
inline int32_t RectHeight(const Rect& r) { return WrapAdd(WrapSub(r.y2, r.y1), 1); }
inline bool IsValidRect(const Rect& r) { return r.x1 <= r.x2 && r.y1 <= r.y2; }

// Strict overlap test of the script method `intersects`: rectangles sharing only one
// column or row do not count.
bool RectsIntersect(const Rect& a, const Rect& b);
// The common part of a and b, or an invalid rectangle when they share no pixel.
Rect IntersectRects(const Rect& a, const Rect& b);
// True when inner's corners all lie inside outer (bounds inclusive).
bool RectContains(const Rect& outer, const Rect& inner);
bool RectContainsPoint(const Rect& r, int32_t x, int32_t y);
