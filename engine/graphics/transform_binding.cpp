// Script functions of the transform: moving, turning and scaling what is drawn, and saving
// and restoring transforms.
#include "graphics/function_tables_binding.h"
#include "graphics/renderer.h"
#include "graphics/video.h"

namespace {

// A reference to the renderer's own stack, so each set, push or pop below changes the state that
// the renderer holds.
TransformStack& Transforms() { return g_renderer.transforms(); }

// The offset is measured in the current, already transformed axes: after Scale(2), Translate(10,
// 0) moves by 20.
SQInteger translate(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(2);
    SQFloat dx = args.number(1, "dx");
    SQFloat dy = args.number(2, "dy");
    if (args.failed()) return args.error();
    Transforms().set(Transforms().current().translated(dx, dy));
    return 0;
}

// Turns about the current origin, as the offset is kept: after Translate(100, 50), Rotate(90)
// sends (10, 0) to (100, 60).
SQInteger rotate(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(1);
    SQFloat degrees = args.number(1, "degrees");
    if (args.failed()) return args.error();
    Transforms().set(Transforms().current().rotated(degrees));
    return 0;
}

// A single factor serves both axes, so Scale(2) doubles both and Scale(2, 1) only the width.
SQInteger scale(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.atLeast(1);
    SQFloat sx = args.number(1, "sx");
    SQFloat sy = args.optNumber(2, "sy", sx);
    if (args.failed()) return args.error();
    Transforms().set(Transforms().current().scaled(sx, sy));
    return 0;
}

// The current transform stays in force after being saved. With 64 saved, the next call raises the
// error and changes nothing.
SQInteger pushTransform(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    if (args.failed()) return args.error();
    if (!Transforms().push()) return RaiseScriptError(v, "Transform stack overflow");
    return 0;
}

SQInteger popTransform(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    if (args.failed()) return args.error();
    if (!Transforms().pop()) return RaiseScriptError(v, "Transform stack is empty");
    return 0;
}

// Replaces only the current transform. Saved ones remain, so a PopTransform after this still
// restores the last one pushed.
SQInteger resetTransform(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    if (args.failed()) return args.error();
    Transforms().set(Transform());
    return 0;
}

}  // namespace

const FunctionEntry kTransformFunctions[] = {
    {"Translate", translate},
    {"Rotate", rotate},
    {"Scale", scale},
    {"PushTransform", pushTransform},
    {"PopTransform", popTransform},
    {"ResetTransform", resetTransform},
    {nullptr, nullptr}};
