// Script functions of the frame: presenting it, the scissor box, capturing it and its
// logical size.
#include "geometry/geometry_binding.h"
#include "graphics/frame.h"
#include "graphics/logical_frame.h"
#include "graphics/render_target.h"
#include "graphics/graphics_binding.h"
#include "graphics/function_tables_binding.h"
#include "graphics/video.h"

namespace {

SQInteger showFrame(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    // What is drawn into the target would never be shown.
    args.check(!GetRenderTarget(), "Render target is set");
    // ShowFrame relies on its callers for both conditions, so it must stay behind this return.
    if (args.failed()) return args.error();
    ShowFrame();
    return 0;
}

SQInteger getFrameScissor(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    // The corners are inclusive: a box at x 10 that is 20 wide comes back with x2 = 29.
    PushRect(v, GetFrameScissor());
    return 1;
}

SQInteger setFrameScissor(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    Rect* scissor = args.instance<Rect>(1, "scissor", kRectType);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    if (args.failed()) return args.error();
    // Not null here, since a missing or wrong argument has already returned above.
    SetFrameScissor(*scissor);
    return 0;
}

SQInteger cloneFrame(HSQUIRRELVM v) {
    Args args(v);
    // Null stands for the whole frame. An argument of the wrong type must not be taken for that,
    // so args.failed() has to be tested before the capture.
    Rect* section = args.has(1) ? args.instance<Rect>(1, "section", kRectType) : nullptr;
    args.check(IsVideoStateValid(), kInvalidVideoState);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas = CaptureFrame(section);
    // Empty when the section is invalid or reaches outside the frame: in a frame 640 wide, x2 may
    // be at most 639.
    if (!canvas) return RaiseScriptError(v, "Could not clone frame");
    PushCanvas(v, canvas.get());
    return 1;
}

SQInteger setFrameSize(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(2);
    SQInteger width = args.integer(1, "width");
    SQInteger height = args.integer(2, "height");
    // Zero is accepted only for both sides together, which asks for a frame in window pixels. So 0
    // and 0 passes both checks, 0 and 240 fails with the width message, and 320 and 0 with the
    // height one.
    const bool windowPixels = width == 0 && height == 0;
    args.check(windowPixels || width >= 1, "Invalid width");
    args.check(windowPixels || height >= 1, "Invalid height");
    if (args.failed()) return args.error();
    switch (SetFrameSize(int32_t(width), int32_t(height))) {
    case FrameSizeStatus::Ok:
        return 0;
    case FrameSizeStatus::NotSupported:
        return RaiseScriptError(v, "%s", kRenderTargetsNotSupported);
    // Leaves the switch for the error below, which also covers a status without a case, so each
    // path returns a value.
    case FrameSizeStatus::TooLarge:
        break;
    }
    return RaiseScriptError(v, "Could not set frame size");
}

// The size function is a template argument, so both getters share this body and its window check.
template <int32_t (*Size)()>
SQInteger getFrameSize(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    sq_pushinteger(v, Size());
    return 1;
}

}  // namespace

const FunctionEntry kFrameSizeFunctions[] = {
    {"SetFrameSize", setFrameSize},
    {"GetFrameWidth", getFrameSize<GetFrameWidth>},
    {"GetFrameHeight", getFrameSize<GetFrameHeight>},
    {nullptr, nullptr}};

const FunctionEntry kFrameFunctions[] = {
    {"ShowFrame", showFrame},
    {"GetFrameScissor", getFrameScissor},
    {"SetFrameScissor", setFrameScissor},
    {"CloneFrame", cloneFrame},
    {nullptr, nullptr}};
