// Script class Texture: an image held by OpenGL for drawing.
#include <cstdio>
#include <cstring>
#include "geometry/geometry_binding.h"
#include "graphics/graphics_binding.h"
#include "graphics/image_file.h"
#include "graphics/image_load_save.h"
#include "graphics/video.h"
#include "script/payload.h"

namespace {

// Makes the texture of a canvas and pushes it as a new instance.
SQInteger PushTextureOf(HSQUIRRELVM v, const Canvas* canvas) {
    // Shared by the functions that return a new instance. The constructor and metaCloned attach
    // their texture to an instance that exists already, so they call CreateTexture themselves.
    Ref<Texture> texture = CreateTexture(canvas);
    if (!texture) return RaiseScriptError(v, "Could not create texture");
    PushTexture(v, texture.get());
    return 1;
}

SQInteger constructor(HSQUIRRELVM v) {
    Args args(v);
    args.selfIsInstance(kTextureType);
    // Tested apart from the creation: without a window the size limit is 0, and CreateTexture
    // would come back empty with the less telling "Could not create texture".
    args.check(IsVideoStateValid(), "Invalid video state");
    args.exactCount(1);
    Canvas* canvas = args.instance<Canvas>(1, "canvas", kCanvasType);
    // Args gathers the failures of the checks above, so canvas may be used only after this test.
    // The other functions here follow the same order.
    if (args.failed()) return args.error();
    Ref<Texture> texture = CreateTexture(canvas);
    if (!texture) return RaiseScriptError(v, "Could not create texture");
    AttachObject(v, std::move(texture));
    return 0;
}

SQInteger load(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    args.check(IsVideoStateValid(), "Invalid video state");
    if (args.failed()) return args.error();
    Ref<Canvas> canvas;
    // The whole name, zero bytes included, so the path resolver refuses such a name.
    ImageStatus status = LoadImageFile(std::string(filename, size_t(length)), canvas);
    if (status != ImageStatus::Ok) return RaiseScriptError(v, "%s", ImageStatusMessage(status));
    return PushTextureOf(v, canvas.get());
}

SQInteger loadFromStream(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    args.check(IsVideoStateValid(), "Invalid video state");
    if (args.failed()) return args.error();
    // The stream is not tested first: an unreadable one simply yields no image.
    Ref<Canvas> canvas = LoadImage(stream);
    if (!canvas) return RaiseScriptError(v, "Could not load image");
    return PushTextureOf(v, canvas.get());
}

// Replaces all or part of the image. Without dst_rect the region is null and the canvas must have
// the full image size; with {10, 10, 19, 14} it must be 10 x 5.
SQInteger updatePixels(HSQUIRRELVM v) {
    Args args(v);
    Texture* self = args.self<Texture>(kTextureType);
    args.atLeast(1);
    Canvas* canvas = args.instance<Canvas>(1, "new_pixels", kCanvasType);
    Rect* region = args.has(2) ? args.instance<Rect>(2, "dst_rect", kRectType) : nullptr;
    if (args.failed()) return args.error();
    // A region outside the image and a canvas of the wrong size both end here, before any texel
    // has changed.
    if (!self->updatePixels(canvas, region)) return RaiseScriptError(v, "Could not update pixels");
    return 0;
}

SQInteger createCanvas(HSQUIRRELVM v) {
    Args args(v);
    Texture* self = args.self<Texture>(kTextureType);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas = self->createCanvas();
    PushCanvas(v, canvas.get());
    return 1;
}

// Squirrel calls _get for a key it has not found by the ordinary lookup, so method names do not
// pass through here. The sizes are those of the image: a 100 x 50 image reports 100 and 50
// although its texture is 128 x 64.
SQInteger metaGet(HSQUIRRELVM v) {
    Args args(v);
    Texture* self = args.self<Texture>(kTextureType);
    args.exactCount(1);
    const char* key = args.string(1, "index");
    if (args.failed()) return args.error();
    if (std::strcmp(key, "width") == 0) {
        sq_pushinteger(v, self->getWidth());
        return 1;
    }
    if (std::strcmp(key, "height") == 0) {
        sq_pushinteger(v, self->getHeight());
        return 1;
    }
    return ThrowMissingMember(v);
}

// Squirrel calls _cloned on the new instance with the original as argument. The texels are read
// back and uploaded under a new OpenGL name, so a later updatePixels on one leaves the other
// unchanged.
SQInteger metaCloned(HSQUIRRELVM v) {
    Args args(v);
    // Only the class of the new instance is checked, not its texture, because it gets one in the
    // last step.
    args.selfIsInstance(kTextureType);
    args.exactCount(1);
    Texture* original = args.instance<Texture>(1, "original", kTextureType);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas = original->createCanvas();
    Ref<Texture> copy = CreateTexture(canvas.get());
    // Without a texture the copy would be an instance no member accepts.
    if (!copy) return RaiseScriptError(v, "Could not create texture");
    AttachObject(v, std::move(copy));
    return 0;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    Texture* self = args.self<Texture>(kTextureType);
    if (args.failed()) return args.error();
    char address[32];
    char text[128];
    // snprintf returns the length before any truncation, so text must hold the longest result for
    // n to be right: 27 fixed characters, up to 31 of address and 11 for each number make 80.
    int n = std::snprintf(text, sizeof text, "<Texture instance at %s (%d, %d)>",
                          FormatAddress(self, address, sizeof address), self->getWidth(),
                          self->getHeight());
    sq_pushstring(v, text, n);
    return 1;
}

// Writes the image without its padding, which CreateTexture adds again when metaLoad rebuilds the
// texture.
SQInteger metaDump(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = nullptr;
    Texture* texture = BeginDumpOf<Texture>(args, kTextureType, &stream);
    if (args.failed()) return args.error();
    // The current texels, regions replaced since creation included.
    Ref<Canvas> canvas = texture->createCanvas();
    return WritePixelPayload(v, stream, "Texture", canvas.get());
}

SQInteger metaLoad(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = BeginLoad(args);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas;
    SQInteger result = ReadPixelPayload(v, stream, canvas);
    // A negative result is an error already raised for the script; it is passed on unchanged, and
    // canvas is not used.
    if (result < 0) return result;
    // No window (or an image beyond the largest texture) fails here as a script error.
    return PushTextureOf(v, canvas.get());
}

// Width and height have no rows here: they are answered by _get.
const FunctionEntry kMethods[] = {
    {"constructor", constructor},
    {"updatePixels", updatePixels},
    {"createCanvas", createCanvas},
    {"_get", metaGet},
    {"_typeof", TypeOf<kTextureType>},
    {"_cloned", metaCloned},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

// Load, LoadFromStream and _load make an instance rather than work on one, and _dump takes its
// texture from BeginDumpOf instead of from self.
const FunctionEntry kStatics[] = {
    {"Load", load},
    {"LoadFromStream", loadFromStream},
    {"_dump", metaDump},
    {"_load", metaLoad},
    {nullptr, nullptr}};

}  // namespace

const ScriptClass TextureClass{kTextureType, nullptr, 0, kMethods, kStatics, nullptr};
