// Registration of the graphics module, and the colour functions and constants.
#include "graphics/graphics_binding.h"
#include "graphics/color.h"
#include "graphics/font_binding.h"
#include "graphics/function_tables_binding.h"
#include "script/register.h"

namespace {

// Arguments are all read first and checked once, before any value is used. Leaving alpha out gives
// 255.
SQInteger createColor(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(3);
    SQInteger red = args.integer(1, "red");
    SQInteger green = args.integer(2, "green");
    SQInteger blue = args.integer(3, "blue");
    SQInteger alpha = args.optInteger(4, "alpha", 255);
    if (args.failed()) return args.error();
    uint32_t color = PackColor(static_cast<uint32_t>(red), static_cast<uint32_t>(green),
                               static_cast<uint32_t>(blue), static_cast<uint32_t>(alpha));
    sq_pushinteger(v, static_cast<SQInteger>(color));
    return 1;
}

// The channel is a template argument because a table row holds just a name and a plain function
// pointer; each instantiation is its own native function. The cast keeps the low 32 bits, so -1
// and 4294967295 unpack alike.
template <uint32_t (*Channel)(uint32_t)>
SQInteger unpack(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger color = args.integer(1, "color");
    if (args.failed()) return args.error();
    sq_pushinteger(v, static_cast<SQInteger>(Channel(static_cast<uint32_t>(color))));
    return 1;
}

// The casts keep the 32 bits, so a colour of 0x80000000 or more is stored as a negative number;
// unpack's cast back to unsigned recovers it.
const ConstantEntry kColorConstants[] = {
    {"BLACK", static_cast<int32_t>(kColorBlack)},   {"WHITE", static_cast<int32_t>(kColorWhite)},
    {"RED", static_cast<int32_t>(kColorRed)},       {"GREEN", static_cast<int32_t>(kColorGreen)},
    {"BLUE", static_cast<int32_t>(kColorBlue)},     {"YELLOW", static_cast<int32_t>(kColorYellow)},
    {nullptr, 0}};

}  // namespace

// The null row marks the end, as no count is passed along with the table.
const FunctionEntry kColorFunctions[] = {
    {"CreateColor", createColor},
    {"UnpackRed", unpack<UnpackRed>},
    {"UnpackGreen", unpack<UnpackGreen>},
    {"UnpackBlue", unpack<UnpackBlue>},
    {"UnpackAlpha", unpack<UnpackAlpha>},
    {nullptr, nullptr}};

// The colour constants are installed separately from their functions, which keeps their place
// between drawing and text. kClasses is static, so the array outlives this call.
void RegisterGraphics(HSQUIRRELVM v) {
    static const ScriptClass* const kClasses[] = {&CanvasClass, &TextureClass, &FontClass, nullptr};
    RegisterModule(v, kClasses, kColorFunctions, nullptr);
    RegisterFunctions(v, kWindowFunctions, false);
    RegisterFunctions(v, kFrameFunctions, false);
    RegisterFunctions(v, kDrawFunctions, false);
    RegisterConstants(v, kColorConstants, false);
    RegisterFunctions(v, kTextFunctions, false);
    RegisterFunctions(v, kTransformFunctions, false);
    RegisterFunctions(v, kBlendFunctions, false);
    RegisterFunctions(v, kRenderTargetFunctions, false);
    RegisterFunctions(v, kFrameSizeFunctions, false);
    RegisterFunctions(v, kVSyncFunctions, false);
    RegisterConstants(v, kBlendConstants, false);
}
