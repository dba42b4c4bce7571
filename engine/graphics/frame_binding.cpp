// Script functions of the frame: presenting it, the scissor box and capturing it.
#include "geometry/geometry_binding.h"
#include "graphics/frame.h"
#include "graphics/graphics_binding.h"
#include "graphics/function_tables_binding.h"
#include "graphics/video.h"

namespace {

SQInteger showFrame(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    ShowFrame();
    return 0;
}

SQInteger getFrameScissor(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    PushRect(v, GetFrameScissor());
    return 1;
}

SQInteger setFrameScissor(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    Rect* scissor = args.instance<Rect>(1, "scissor", kRectType);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    if (args.failed()) return args.error();
    SetFrameScissor(*scissor);
    return 0;
}

SQInteger cloneFrame(HSQUIRRELVM v) {
    Args args(v);
    Rect* section = args.has(1) ? args.instance<Rect>(1, "section", kRectType) : nullptr;
    args.check(IsVideoStateValid(), kInvalidVideoState);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas = CaptureFrame(section);
    if (!canvas) return RaiseScriptError(v, "Could not clone frame");
    PushCanvas(v, canvas.get());
    return 1;
}

}  // namespace

const FunctionEntry kFrameFunctions[] = {
    {"ShowFrame", showFrame},
    {"GetFrameScissor", getFrameScissor},
    {"SetFrameScissor", setFrameScissor},
    {"CloneFrame", cloneFrame},
    {nullptr, nullptr}};
