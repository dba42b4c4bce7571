// Script functions and constants of the blend mode: how drawn colours combine with the frame.
#include "graphics/blend_mode.h"
#include "graphics/function_tables_binding.h"
#include "graphics/renderer.h"
#include "graphics/video.h"

namespace {

// The number is range-checked before the cast, so only 0 to 3 reach the renderer; 4 raises
// "Invalid blend mode" and leaves the current mode in place.
SQInteger setBlendMode(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(1);
    SQInteger mode = args.integer(1, "mode");
    args.check(IsBlendMode(mode), "Invalid blend mode");
    if (args.failed()) return args.error();
    g_renderer.setBlendMode(static_cast<BlendMode>(mode));
    return 0;
}

SQInteger getBlendMode(HSQUIRRELVM v) {
    Args args(v);
    // check() also returns its outcome, so a single precondition can be tested on the spot.
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    sq_pushinteger(v, static_cast<SQInteger>(g_renderer.blendMode()));
    return 1;
}

}  // namespace

const FunctionEntry kBlendFunctions[] = {
    {"SetBlendMode", setBlendMode},
    {"GetBlendMode", getBlendMode},
    {nullptr, nullptr}};

// The values come from the enum, so scripts and SetBlendMode share one numbering. A new mode also
// needs the upper bound in IsBlendMode raised.
const ConstantEntry kBlendConstants[] = {
    {"BLEND_ALPHA", static_cast<int32_t>(BlendMode::Alpha)},
    {"BLEND_ADD", static_cast<int32_t>(BlendMode::Add)},
    {"BLEND_MULTIPLY", static_cast<int32_t>(BlendMode::Multiply)},
    {"BLEND_NONE", static_cast<int32_t>(BlendMode::Replace)},
    {nullptr, 0}};
