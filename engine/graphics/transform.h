#pragma once
#include <cstdint>

// A 2-D affine transform of drawing positions, applied to each corner before it is drawn:
//
//     x' = a x + c y + e
//     y' = b x + d y + f
//
// The operations compose as OpenGL's fixed-function matrix stack does: each is applied to
// positions before the transform it is added to (translate, then rotate: the rotation turns
// about the translated origin). Computed in double precision; a drawn corner is rounded to
// float once, at the end.
struct Transform {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    bool isIdentity() const { return isTranslation() && e == 0 && f == 0; }
    // Whether it only moves positions (the identity included).
    bool isTranslation() const { return a == 1 && b == 0 && c == 0 && d == 1; }

    Transform translated(double dx, double dy) const;
    // Clockwise on the screen (y grows downward) by degrees, about the origin. Quarter turns
    // are exact: a sprite turned by 90 degrees lands on whole pixels.
    Transform rotated(double degrees) const;
    Transform scaled(double sx, double sy) const;

    // The transformed position, rounded to float.
    void apply(int32_t x, int32_t y, float* outX, float* outY) const {
        *outX = static_cast<float>(a * x + c * y + e);
        *outY = static_cast<float>(b * x + d * y + f);
    }
};

// The current transform and the ones saved below it (PushTransform / PopTransform).
class TransformStack {
public:
    // How many transforms can be saved.
    static constexpr int kDepth = 64;

    const Transform& current() const { return current_; }
    void set(const Transform& t) { current_ = t; }
    // Saves the current transform; false when kDepth are saved already.
    bool push();
    // Restores the last saved one; false when none is saved.
    bool pop();
    int depth() const { return depth_; }
    // The identity, nothing saved.
    void clear() { *this = TransformStack(); }

private:
    Transform current_;
    int depth_ = 0;
    Transform saved_[kDepth];
};
