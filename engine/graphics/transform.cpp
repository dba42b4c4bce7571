#include "graphics/transform.h"
#include <cmath>

Transform Transform::translated(double dx, double dy) const {
    return Transform{a, b, c, d, e + a * dx + c * dy, f + b * dx + d * dy};
}

namespace {

struct Turn {
    double cos, sin;
};

// Multiples of 90 degrees get their exact sine and cosine (std::cos of pi / 2 is not 0).
Turn TurnOf(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0) r += 360.0;
    if (r == 0) return {1, 0};
    if (r == 90) return {0, 1};
    if (r == 180) return {-1, 0};
    if (r == 270) return {0, -1};
    const double radians = r * (3.14159265358979323846 / 180.0);
    return {std::cos(radians), std::sin(radians)};
}

}  // namespace

Transform Transform::rotated(double degrees) const {
    const Turn t = TurnOf(degrees);
    // This transform after the rotation x' = cos x - sin y, y' = sin x + cos y (with y
    // downward that turns +x toward +y: clockwise on the screen).
    return Transform{a * t.cos + c * t.sin, b * t.cos + d * t.sin, c * t.cos - a * t.sin,
                     d * t.cos - b * t.sin, e, f};
}

Transform Transform::scaled(double sx, double sy) const {
    return Transform{a * sx, b * sx, c * sy, d * sy, e, f};
}

bool TransformStack::push() {
    if (depth_ == kDepth) return false;
    saved_[depth_++] = current_;
    return true;
}

bool TransformStack::pop() {
    if (depth_ == 0) return false;
    current_ = saved_[--depth_];
    return true;
}
