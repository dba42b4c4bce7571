// Script functions of render targets: drawing into a texture instead of the frame.
#include "graphics/function_tables_binding.h"
#include "graphics/graphics_binding.h"
#include "graphics/render_target.h"
#include "graphics/renderer.h"
#include "graphics/video.h"

namespace {

SQInteger setRenderTarget(HSQUIRRELVM v) {
    Args args(v);
    // The result is not tested here: args.failed() below stops the call before the target changes.
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(1);
    // A texture, or null for the frame.
    Texture* texture =
        args.typeOf(1) == OT_NULL ? nullptr : args.instance<Texture>(1, "texture", kTextureType);
    if (args.failed()) return args.error();
    // A texture that the framebuffer refuses raises this same message, and the previous target
    // stays set.
    if (!SetRenderTarget(texture)) return RaiseScriptError(v, "%s", kRenderTargetsNotSupported);
    return 0;
}

SQInteger getRenderTarget(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    Texture* target = GetRenderTarget();
    if (target)
        PushTexture(v, target);
    else
        sq_pushnull(v);
    // One value is on the stack on both paths, so a script gets null while drawing goes into the
    // frame.
    return 1;
}

SQInteger clearRenderTarget(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    SQInteger color = args.optInteger(1, "color", 0);  // transparent black
    if (args.failed()) return args.error();
    // The cast keeps the low 32 bits, so -1 from a script becomes 0xFFFFFFFF.
    g_renderer.clear(static_cast<uint32_t>(color));
    return 0;
}

}  // namespace

// The null pair marks the end of the table, so new entries go before it.
const FunctionEntry kRenderTargetFunctions[] = {
    {"SetRenderTarget", setRenderTarget},
    {"GetRenderTarget", getRenderTarget},
    {"ClearRenderTarget", clearRenderTarget},
    {nullptr, nullptr}};
