#pragma once

// Two-dimensional single-precision vector. All computation stays in single precision;
// nothing is validated, so infinities and NaNs pass through.
struct Vec2 {
    float x = 0.0f;
    float y = 0.0f;
};

// Degree/radian factors used by every angle exchanged with scripts. They are deliberately
// these single-precision values, not exact pi/180 and 180/pi: saved games and scripts
// depend on the results they give.
constexpr float kDegreesToRadians = 0.01745328f;
constexpr float kRadiansToDegrees = 57.295826f;

inline Vec2 operator+(Vec2 a, Vec2 b) { return Vec2{a.x + b.x, a.y + b.y}; }
inline Vec2 operator-(Vec2 a, Vec2 b) { return Vec2{a.x - b.x, a.y - b.y}; }
inline Vec2 operator*(Vec2 a, float s) { return Vec2{a.x * s, a.y * s}; }

float Vec2Length(Vec2 v);
float Vec2Dot(Vec2 a, Vec2 b);
float Vec2Distance(Vec2 a, Vec2 b);
// Divides by the length; the zero vector becomes NaN, NaN.
Vec2 Vec2Normalized(Vec2 v);
// Turns v about center; a positive angle turns +x towards +y.
Vec2 Vec2Rotated(Vec2 v, float degrees, Vec2 center);
// Direction of v in degrees, in [0, 360).
float Vec2Angle(Vec2 v);
// Angle between the lines of a and b in degrees, in [0, 90].
float Vec2AngleWith(Vec2 a, Vec2 b);
// One-coordinate test for a point assumed on the line through a and b.
bool Vec2IsBetween(Vec2 p, Vec2 a, Vec2 b);
// other * (1 - d) + p * d.
Vec2 Vec2Interpolated(Vec2 p, Vec2 other, float d);
