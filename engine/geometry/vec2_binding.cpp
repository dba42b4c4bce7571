/*
 * Exposes the single-precision vector to scripts. Some methods overwrite 'this' and return
 * nothing, such as normalize, rotateBy and add; others leave it alone and push a number, a bool or
 * a new Vec2. The arithmetic comes from vec2.h, while this layer fetches the operands through
 * Args, tests failed() before using them and stores or pushes the result. Metamethods make +, -
 * and * work on instances and let x and y be used as members although they live in the native
 * record.
 */
#include <cstdio>
#include <cstring>
#include "geometry/geometry_binding.h"
#include "script/payload.h"

namespace {

// Member index "x" or "y" as a pointer into the record, or null.
float* FindCoordinate(Vec2* vec, const char* name) {
    if (std::strcmp(name, "x") == 0) return &vec->x;
    if (std::strcmp(name, "y") == 0) return &vec->y;
    return nullptr;
}

// Both coordinates are optional and default to 0: Vec2(3) gives (3, 0) and Vec2() the zero vector.
SQInteger constructor(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    float x = args.optNumber(1, "x", 0.0f);
    float y = args.optNumber(2, "y", 0.0f);
    if (args.failed()) return args.error();
    *self = Vec2{x, y};
    return 0;
}

SQInteger getLength(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    if (args.failed()) return args.error();
    sq_pushfloat(v, Vec2Length(*self));
    return 1;
}

SQInteger getDotProduct(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(1);
    Vec2* other = args.instance<Vec2>(1, "other", kVec2Type);
    if (args.failed()) return args.error();
    sq_pushfloat(v, Vec2Dot(*self, *other));
    return 1;
}

SQInteger setNull(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    if (args.failed()) return args.error();
    *self = Vec2{};
    return 0;
}

// The zero vector becomes NaN, NaN without any error, so a script that may hold one has to test
// getLength() first.
SQInteger normalize(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    if (args.failed()) return args.error();
    *self = Vec2Normalized(*self);
    return 0;
}

SQInteger getDistanceFrom(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(1);
    Vec2* other = args.instance<Vec2>(1, "other", kVec2Type);
    if (args.failed()) return args.error();
    sq_pushfloat(v, Vec2Distance(*self, *other));
    return 1;
}

SQInteger rotateBy(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    // The center may be left out, hence atLeast instead of exactCount. The turn is then about the
    // origin, where 90 degrees take (1, 0) to about (0, 1).
    args.atLeast(1);
    float degrees = args.number(1, "degrees");
    Vec2 center;
    if (args.has(2)) {
        Vec2* c = args.instance<Vec2>(2, "center", kVec2Type);
        // A second argument that is not a Vec2 yields null, and failed() is tested only further
        // down, so the pointer needs its own check before the copy.
        if (c) center = *c;
    }
    if (args.failed()) return args.error();
    *self = Vec2Rotated(*self, degrees, center);
    return 0;
}

SQInteger getAngle(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    if (args.failed()) return args.error();
    sq_pushfloat(v, Vec2Angle(*self));
    return 1;
}

// Lines have no direction, so the angle stays within 90: vectors 120 degrees apart give about 60.
SQInteger getAngleWith(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(1);
    Vec2* other = args.instance<Vec2>(1, "other", kVec2Type);
    if (args.failed()) return args.error();
    sq_pushfloat(v, Vec2AngleWith(*self, *other));
    return 1;
}

// Only one coordinate is compared, so a point off the line through a and b can still give true;
// the script has to know that 'this' lies on that line.
SQInteger isBetween(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(2);
    Vec2* a = args.instance<Vec2>(1, "a", kVec2Type);
    Vec2* b = args.instance<Vec2>(2, "b", kVec2Type);
    if (args.failed()) return args.error();
    sq_pushbool(v, Vec2IsBetween(*self, *a, *b));
    return 1;
}

// d is the weight of 'this': with this = (10, 0), other = (0, 0) and d = 0.25 the new vector is
// (2.5, 0). d is not limited to 0..1 here, so other values extrapolate.
SQInteger getInterpolated(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(2);
    Vec2* other = args.instance<Vec2>(1, "other", kVec2Type);
    float d = args.number(2, "d");
    if (args.failed()) return args.error();
    PushVec2(v, Vec2Interpolated(*self, *other, d));
    return 1;
}

// Sets 'this' to b for d = 0 and to a for d = 1; its old value counts only when a or b is the same
// instance. With a = (8, 4), b = (0, 0) and d = 0.5 it becomes (4, 2). The right side is complete
// before the store, so such sharing does no harm to the result.
SQInteger interpolate(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(3);
    Vec2* a = args.instance<Vec2>(1, "a", kVec2Type);
    Vec2* b = args.instance<Vec2>(2, "b", kVec2Type);
    float d = args.number(3, "d");
    if (args.failed()) return args.error();
    *self = *b + (*a - *b) * d;
    return 0;
}

// The in-place and the operator forms share their checks: `this`, exactly one Vec2 'rhs'.
template <Vec2 (*Op)(Vec2, Vec2), bool InPlace>
SQInteger combine(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(1);
    Vec2* rhs = args.instance<Vec2>(1, "rhs", kVec2Type);
    if (args.failed()) return args.error();
    // The operands are passed by value, so v.add(v) works and doubles v.
    Vec2 result = Op(*self, *rhs);
    if (InPlace) {
        *self = result;
        return 0;
    }
    PushVec2(v, result);
    return 1;
}

// The scalar is the right operand: v * 2 reaches _mul, but 2 * v does not, because Squirrel looks
// for the metamethod on the left operand.
template <bool InPlace>
SQInteger scale(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(1);
    float scalar = args.number(1, "scalar");
    if (args.failed()) return args.error();
    Vec2 result = *self * scalar;
    if (InPlace) {
        *self = result;
        return 0;
    }
    PushVec2(v, result);
    return 1;
}

Vec2 Sum(Vec2 a, Vec2 b) { return a + b; }
Vec2 Difference(Vec2 a, Vec2 b) { return a - b; }

// Squirrel calls _get only for names it does not find among the instance's own members, so method
// names do not arrive here.
SQInteger metaGet(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(1);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    float* coordinate = FindCoordinate(self, index);
    if (!coordinate) return ThrowMissingMember(v);
    sq_pushfloat(v, *coordinate);
    return 1;
}

SQInteger metaSet(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(2);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    // Points into the instance's own record, so the store below changes the vector itself; a value
    // that is not a number returns before that store.
    float* coordinate = FindCoordinate(self, index);
    if (!coordinate) return ThrowMissingMember(v);
    float value = args.number(2, "value");
    if (args.failed()) return args.error();
    *coordinate = value;
    return 0;
}

SQInteger metaCloned(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    args.exactCount(1);
    Vec2* original = args.instance<Vec2>(1, "original", kVec2Type);
    if (args.failed()) return args.error();
    *self = *original;
    return 0;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    Vec2* self = args.self<Vec2>(kVec2Type);
    if (args.failed()) return args.error();
    char address[32];
    char text[128];
    // %g keeps six significant digits, so this text is for reading and not for restoring a value.
    // A float takes at most 12 characters; with 32 of fixed text and at most 31 of address that
    // makes 87, within the buffer.
    int n = std::snprintf(text, sizeof text, "<Vec2 instance at %s (x = %g, y = %g)>",
                          FormatAddress(self, address, sizeof address),
                          static_cast<double>(self->x), static_cast<double>(self->y));
    sq_pushstring(v, text, n);
    return 1;
}

SQInteger metaDump(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = nullptr;
    Vec2* vec = BeginDumpOf<Vec2>(args, kVec2Type, &stream);
    if (args.failed()) return args.error();
    PayloadWriter out(stream);
    out.className("Vec2");
    out.f32(vec->x);
    out.f32(vec->y);
    if (!out.ok()) return RaiseScriptError(v, "Write error");
    return 0;
}

// Reads x and then y, the order metaDump writes. One ok() test after both reads is enough because
// nothing is pushed before it.
SQInteger metaLoad(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = BeginLoad(args);
    if (args.failed()) return args.error();
    PayloadReader in(stream);
    Vec2 vec;
    vec.x = in.f32();
    vec.y = in.f32();
    if (!in.ok()) return RaiseScriptError(v, "Read error");
    PushVec2(v, vec);
    return 1;
}

// combine and scale each serve in-place and operator names: add changes 'this', while _add leaves
// both operands alone and returns a new vector. The null row ends the table.
const FunctionEntry kMethods[] = {
    {"constructor", constructor},
    {"getLength", getLength},
    {"getDotProduct", getDotProduct},
    {"setNull", setNull},
    {"normalize", normalize},
    {"getDistanceFrom", getDistanceFrom},
    {"rotateBy", rotateBy},
    {"getAngle", getAngle},
    {"getAngleWith", getAngleWith},
    {"isBetween", isBetween},
    {"getInterpolated", getInterpolated},
    {"interpolate", interpolate},
    {"add", combine<Sum, true>},
    {"subtract", combine<Difference, true>},
    {"multiply", scale<true>},
    {"_add", combine<Sum, false>},
    {"_sub", combine<Difference, false>},
    {"_mul", scale<false>},
    {"_get", metaGet},
    {"_set", metaSet},
    {"_typeof", TypeOf<kVec2Type>},
    {"_cloned", metaCloned},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

const FunctionEntry kStatics[] = {
    {"_dump", metaDump},
    {"_load", metaLoad},
    {nullptr, nullptr}};

}  // namespace

const ScriptClass Vec2Class{kVec2Type, nullptr, sizeof(Vec2), kMethods, kStatics, nullptr};

// The record is filled here because no constructor runs for an instance made from native code.
void PushVec2(HSQUIRRELVM v, const Vec2& vec) {
    *static_cast<Vec2*>(PushInline(v, Vec2Class)) = vec;
}
