// Script class Font (faces at a pixel size: measuring and rendering text) and DrawText.
#include "graphics/font_binding.h"
#include <cstdio>
#include <string>
#include "graphics/graphics_binding.h"
#include "graphics/function_tables_binding.h"
#include "graphics/text_canvas.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"
#include "graphics/video.h"

namespace {

// Pushes the font a loader made, or raises its failure.
SQInteger PushLoaded(HSQUIRRELVM v, FontStatus status, const Ref<Font>& font) {
    // The message goes in as an argument, so it is never read as a format string itself.
    if (status != FontStatus::Ok) return RaiseScriptError(v, "%s", FontStatusMessage(status));
    // The caller's Ref keeps the font alive while its raw pointer is pushed.
    PushFont(v, font.get());
    return 1;
}

SQInteger load(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    SQInteger size = args.integer(2, "size");
    // Tested at full width before the cast to int32_t below: with a 64-bit SQInteger, 4294967297
    // would otherwise narrow to 1 and pass as a valid size.
    args.check(Font::sizeAllowed(size), "Invalid size");
    if (args.failed()) return args.error();
    Ref<Font> font;
    // The whole name, zero bytes included, so the path resolver refuses such a name.
    FontStatus status = LoadFontFile(std::string(filename, size_t(length)), int32_t(size), font);
    return PushLoaded(v, status, font);
}

SQInteger loadFromStream(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    SQInteger size = args.integer(2, "size");
    // A wrong first argument does not return at once, so stream can be null here; the failure is
    // raised at args.failed() below.
    if (stream) args.check(stream->isOpen() && stream->isReadable(), "Invalid stream");
    args.check(Font::sizeAllowed(size), "Invalid size");
    if (args.failed()) return args.error();
    Ref<Font> font;
    FontStatus status = LoadFontStream(stream, int32_t(size), font);
    return PushLoaded(v, status, font);
}

SQInteger getDefault(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger size = args.integer(1, "size");
    args.check(Font::sizeAllowed(size), "Invalid size");
    if (args.failed()) return args.error();
    Ref<Font> font = DefaultFont(int32_t(size));
    // DefaultFont reports failure only by an empty Ref, so that is turned into the status
    // PushLoaded expects, and scripts see the same message as for a file that is no font.
    return PushLoaded(v, font ? FontStatus::Ok : FontStatus::CouldNotLoadFont, font);
}

// The getter is a template argument, so each metric becomes a plain function of the signature the
// method table needs. The values were read once in the Font constructor, so nothing here calls
// SDL_ttf.
template <int32_t (Font::*Metric)() const>
SQInteger metric(HSQUIRRELVM v) {
    Args args(v);
    Font* self = args.self<Font>(kFontType);
    if (args.failed()) return args.error();
    sq_pushinteger(v, (self->*Metric)());
    return 1;
}

SQInteger getTextWidth(HSQUIRRELVM v) {
    Args args(v);
    Font* self = args.self<Font>(kFontType);
    args.exactCount(1);
    SQInteger length = 0;
    const char* text = args.string(1, "text", &length);
    if (args.failed()) return args.error();
    // The script string's own length goes along with the pointer, so the call does not depend on a
    // terminator.
    sq_pushinteger(v, ClampedWidth(MeasureText(*self, text, size_t(length))));
    return 1;
}

SQInteger renderText(HSQUIRRELVM v) {
    Args args(v);
    Font* self = args.self<Font>(kFontType);
    args.exactCount(2);
    SQInteger length = 0;
    const char* text = args.string(1, "text", &length);
    SQInteger color = args.integer(2, "color");
    if (args.failed()) return args.error();
    // The cast keeps the low 32 bits, so a colour that a script holds as a negative number still
    // works: -1 becomes 0xFFFFFFFF.
    Ref<Canvas> canvas = RenderTextCanvas(*self, text, size_t(length), static_cast<uint32_t>(color));
    // Worded as Canvas words its own size errors.
    if (!canvas) return RaiseScriptError(v, "Invalid dimensions");
    PushCanvas(v, canvas.get());
    return 1;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    Font* self = args.self<Font>(kFontType);
    if (args.failed()) return args.error();
    char address[32];
    char text[96];
    // Fits with room to spare: 29 fixed characters, at most 31 of address and 4 of size (1024)
    // make 64 of the 96 bytes. So n is the length really written and can be passed on below.
    int n = std::snprintf(text, sizeof text, "<Font instance at %s (size = %d)>",
                          FormatAddress(self, address, sizeof address), self->getSize());
    sq_pushstring(v, text, n);
    return 1;
}

SQInteger drawText(HSQUIRRELVM v) {
    Args args(v);
    // Drawing needs the window, while getTextWidth and renderText make no such check and leave the
    // frame alone.
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.atLeast(4);
    Font* font = args.instance<Font>(1, "font", kFontType);
    SQInteger length = 0;
    const char* text = args.string(2, "text", &length);
    SQInteger x = args.integer(3, "x");
    SQInteger y = args.integer(4, "y");
    // Left out, the colour is -1, which the cast below turns into 0xFFFFFFFF, all bits set.
    SQInteger color = args.optInteger(5, "color", -1);
    if (args.failed()) return args.error();
    DrawText(*font, text, size_t(length), int32_t(x), int32_t(y), static_cast<uint32_t>(color));
    return 0;
}

// The pair of nulls marks the end, as no count is passed along with the table; new entries go
// before it.
const FunctionEntry kMethods[] = {
    {"getSize", metric<&Font::getSize>},
    {"getHeight", metric<&Font::getHeight>},
    {"getAscent", metric<&Font::getAscent>},
    {"getDescent", metric<&Font::getDescent>},
    {"getLineSkip", metric<&Font::getLineSkip>},
    {"getTextWidth", getTextWidth},
    {"renderText", renderText},
    {"_typeof", TypeOf<kFontType>},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

// These make fonts rather than act on one, so they read their arguments from 1 and never ask for
// self.
const FunctionEntry kStatics[] = {
    {"Load", load},
    {"LoadFromStream", loadFromStream},
    {"GetDefault", getDefault},
    {nullptr, nullptr}};

}  // namespace

// A const at namespace scope is private to its file by default; the extern declaration in the
// header gives this one and kTextFunctions external linkage.
const ScriptClass FontClass{kFontType, nullptr, 0, kMethods, kStatics, nullptr};

// Kept out of the class tables because DrawText is a free function that takes the font as its
// first argument.
const FunctionEntry kTextFunctions[] = {{"DrawText", drawText},
                                        {nullptr, nullptr}};
