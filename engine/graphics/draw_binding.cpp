// Script functions that draw points, lines, triangles, rectangles and textures into the
// frame being composed.
#include <cstddef>
#include "geometry/geometry_binding.h"
#include "graphics/draw.h"
#include "graphics/graphics_binding.h"
#include "graphics/function_tables_binding.h"
#include "graphics/render_target.h"
#include "graphics/video.h"

namespace {

// A mask that leaves the texels as they are.
constexpr SQInteger kNoMask = -1;

// Reads the integer arguments first, first + 1, ... named by names, in order.
template <size_t N>
void ReadIntegers(Args& args, SQInteger first, const char* const (&names)[N], int32_t (&out)[N]) {
    // Argument numbers run on from first while the array starts at 0: with first = 2, out[3] comes
    // from argument 5.
    for (size_t i = 0; i < N; ++i) out[i] = args.integer(first + SQInteger(i), names[i]);
}

// Starts every drawing function: the window must be open, then the argument count.
bool BeginDraw(Args& args, SQInteger minimum) {
    // The callers here ignore the returned value and go on reading arguments; what stops them is
    // their own args.failed() test before drawing.
    args.check(IsVideoStateValid(), kInvalidVideoState);
    return args.atLeast(minimum);
}

// Keeps the low 32 bits, so the default mask of -1 becomes 0xFFFFFFFF, opaque white. A colour such
// as 0xFF0000FF is negative while held in an int32_t array and gets its bits back here.
uint32_t Color(SQInteger value) { return static_cast<uint32_t>(value); }

// A texture cannot be drawn into itself.
void CheckNotTarget(Args& args, const Texture* texture) {
    // Called before the args.failed() test in each function that draws a texture, so this error
    // leaves by the same exit as a bad argument.
    args.check(!IsRenderTarget(texture), "Texture is the render target");
}

SQInteger drawPoint(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    // There are no optional arguments here, hence an exact count instead of BeginDraw's minimum.
    args.exactCount(3);
    static const char* const kNames[] = {"x", "y", "color"};
    int32_t a[3];
    ReadIntegers(args, 1, kNames, a);
    // Nothing may be drawn before this test, because the values read above are meaningful only if
    // no check or argument failed.
    if (args.failed()) return args.error();
    DrawPoint(a[0], a[1], Color(a[2]));
    return 0;
}

SQInteger drawLine(HSQUIRRELVM v) {
    Args args(v);
    BeginDraw(args, 5);
    static const char* const kNames[] = {"x1", "y1", "x2", "y2", "col1"};
    int32_t a[5];
    ReadIntegers(args, 1, kNames, a);
    // An omitted second colour repeats the first, which gives a line of one colour.
    SQInteger col2 = args.optInteger(6, "col2", a[4]);
    if (args.failed()) return args.error();
    DrawLine(a[0], a[1], a[2], a[3], Color(a[4]), Color(col2));
    return 0;
}

SQInteger drawTriangle(HSQUIRRELVM v) {
    Args args(v);
    BeginDraw(args, 7);
    static const char* const kNames[] = {"x1", "y1", "x2", "y2", "x3", "y3", "col1"};
    int32_t a[7];
    ReadIntegers(args, 1, kNames, a);
    // Both defaults are col1, not the colour before: giving only col2 leaves the third corner in
    // col1.
    SQInteger col2 = args.optInteger(8, "col2", a[6]);
    SQInteger col3 = args.optInteger(9, "col3", a[6]);
    if (args.failed()) return args.error();
    DrawTriangle(a[0], a[1], a[2], a[3], a[4], a[5], Color(a[6]), Color(col2), Color(col3));
    return 0;
}

SQInteger drawTexturedTriangle(HSQUIRRELVM v) {
    Args args(v);
    // The minimum of 13 is the texture plus twelve coordinates; the mask at position 14 is
    // optional.
    BeginDraw(args, 13);
    Texture* texture = args.instance<Texture>(1, "tex", kTextureType);
    static const char* const kNames[] = {"tx1", "ty1", "tx2", "ty2", "tx3", "ty3",
                                         "x1",  "y1",  "x2",  "y2",  "x3",  "y3"};
    int32_t a[12];
    // Texture coordinates come first and window positions after them, the order in which
    // DrawTexturedTriangle takes them, so the array is passed straight through.
    ReadIntegers(args, 2, kNames, a);
    SQInteger mask = args.optInteger(14, "mask", kNoMask);
    CheckNotTarget(args, texture);
    if (args.failed()) return args.error();
    DrawTexturedTriangle(*texture, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9],
                         a[10], a[11], Color(mask));
    return 0;
}

SQInteger drawRect(HSQUIRRELVM v) {
    Args args(v);
    BeginDraw(args, 2);
    // The pointer is followed only after args.failed() has been tested.
    Rect* rect = args.instance<Rect>(1, "rect", kRectType);
    SQInteger col1 = args.integer(2, "col1");
    SQInteger col2 = args.optInteger(3, "col2", col1);
    SQInteger col3 = args.optInteger(4, "col3", col1);
    SQInteger col4 = args.optInteger(5, "col4", col1);
    if (args.failed()) return args.error();
    // An invalid rectangle raises no script error; DrawRect returns without drawing.
    DrawRect(*rect, Color(col1), Color(col2), Color(col3), Color(col4));
    return 0;
}

SQInteger drawImage(HSQUIRRELVM v) {
    Args args(v);
    BeginDraw(args, 3);
    Texture* image = args.instance<Texture>(1, "image", kTextureType);
    SQInteger x = args.integer(2, "x");
    SQInteger y = args.integer(3, "y");
    SQInteger mask = args.optInteger(4, "mask", kNoMask);
    CheckNotTarget(args, image);
    if (args.failed()) return args.error();
    // Only the texture argument needs the target check; the position may lie anywhere, as no range
    // is tested here.
    DrawImage(*image, x, y, Color(mask));
    return 0;
}

SQInteger drawSubImage(HSQUIRRELVM v) {
    Args args(v);
    BeginDraw(args, 4);
    Texture* image = args.instance<Texture>(1, "image", kTextureType);
    Rect* source = args.instance<Rect>(2, "src_rect", kRectType);
    SQInteger x = args.integer(3, "x");
    SQInteger y = args.integer(4, "y");
    SQInteger mask = args.optInteger(5, "mask", kNoMask);
    CheckNotTarget(args, image);
    if (args.failed()) return args.error();
    // A section that leaves the image is not a script error either: DrawSubImage draws nothing and
    // the script carries on.
    DrawSubImage(*image, *source, x, y, Color(mask));
    return 0;
}

// Shared by both quad functions, whose corner arguments differ only in where they start: position
// 2 without a source rectangle, 3 with one.
const char* const kQuadNames[] = {"x1", "y1", "x2", "y2", "x3", "y3", "x4", "y4"};

SQInteger drawImageQuad(HSQUIRRELVM v) {
    Args args(v);
    BeginDraw(args, 9);
    Texture* image = args.instance<Texture>(1, "image", kTextureType);
    int32_t a[8];
    ReadIntegers(args, 2, kQuadNames, a);
    SQInteger mask = args.optInteger(10, "mask", kNoMask);
    CheckNotTarget(args, image);
    if (args.failed()) return args.error();
    DrawImageQuad(*image, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], Color(mask));
    return 0;
}

SQInteger drawSubImageQuad(HSQUIRRELVM v) {
    Args args(v);
    BeginDraw(args, 10);
    Texture* image = args.instance<Texture>(1, "image", kTextureType);
    Rect* source = args.instance<Rect>(2, "src_rect", kRectType);
    int32_t a[8];
    // Image and source rectangle take positions 1 and 2, so the eight corners fill 3 to 10 and the
    // mask is 11.
    ReadIntegers(args, 3, kQuadNames, a);
    SQInteger mask = args.optInteger(11, "mask", kNoMask);
    CheckNotTarget(args, image);
    if (args.failed()) return args.error();
    DrawSubImageQuad(*image, *source, a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], Color(mask));
    return 0;
}

}  // namespace

// Pairs each script name with its function, which is otherwise out of reach in the unnamed
// namespace. The null pair marks the end, so new entries go before it.
const FunctionEntry kDrawFunctions[] = {
    {"DrawPoint", drawPoint},
    {"DrawLine", drawLine},
    {"DrawTriangle", drawTriangle},
    {"DrawTexturedTriangle", drawTexturedTriangle},
    {"DrawRect", drawRect},
    {"DrawImage", drawImage},
    {"DrawSubImage", drawSubImage},
    {"DrawImageQuad", drawImageQuad},
    {"DrawSubImageQuad", drawSubImageQuad},
    {nullptr, nullptr}};
