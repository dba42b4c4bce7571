/*
 * Computes lengths, angles, rotation and interpolation of two-dimensional vectors. The functions
 * take their operands by value and keep no state, so calls need no order. Distance and
 * normalisation go through Vec2Length, and Vec2AngleWith starts from Vec2Dot.
 */
#include "geometry/vec2.h"
#include <cmath>

float Vec2Length(Vec2 v) { return std::sqrt(v.x * v.x + v.y * v.y); }

float Vec2Dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }

float Vec2Distance(Vec2 a, Vec2 b) { return Vec2Length(a - b); }

Vec2 Vec2Normalized(Vec2 v) {
    float length = Vec2Length(v);
    return Vec2{v.x / length, v.y / length};
}

Vec2 Vec2Rotated(Vec2 v, float degrees, Vec2 center) {
    float r = degrees * kDegreesToRadians;
    float c = std::cos(r);
    float s = std::sin(r);
    float dx = v.x - center.x;
    float dy = v.y - center.y;
    return Vec2{center.x + (c * dx - s * dy), center.y + (s * dx + c * dy)};
}

float Vec2Angle(Vec2 v) {
    // Vectors on an axis are answered first, so the divisions below never meet a zero; the zero
    // vector gives 0.
    if (v.y == 0.0f) return v.x < 0.0f ? 180.0f : 0.0f;
    if (v.x == 0.0f) return v.y > 0.0f ? 90.0f : 270.0f;
    if (v.x > 0.0f && v.y > 0.0f) return std::atan(v.y / v.x) * kRadiansToDegrees;
    if (v.x < 0.0f && v.y > 0.0f) return 180.0f - std::atan(v.y / -v.x) * kRadiansToDegrees;
    if (v.x > 0.0f && v.y < 0.0f) return 360.0f - std::atan(-v.y / v.x) * kRadiansToDegrees;
    // Both negative: (-1, -1) gives 180 + 45 = 225.
    return 180.0f + std::atan(v.y / v.x) * kRadiansToDegrees;
}

float Vec2AngleWith(Vec2 a, Vec2 b) {
    float d = Vec2Dot(a, b);
    if (d == 0.0f) return 90.0f;
    // The absolute cosine folds obtuse angles: -0.5 becomes 0.5, hence 60 degrees, not 120.
    float k = std::fabs(d / std::sqrt((a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y)));
    return std::atan(std::sqrt(1.0f - k * k) / k) * kRadiansToDegrees;
}

bool Vec2IsBetween(Vec2 p, Vec2 a, Vec2 b) {
    auto between = [](float value, float end1, float end2) {
        return (end1 <= value && value <= end2) || (end2 <= value && value <= end1);
    };
    // Ends count as inside, in either order; y decides only for a vertical line.
    if (a.x != b.x) return between(p.x, a.x, b.x);
    return between(p.y, a.y, b.y);
}

Vec2 Vec2Interpolated(Vec2 p, Vec2 other, float d) {
    float inverse = 1.0f - d;
    return other * inverse + p * d;
}
