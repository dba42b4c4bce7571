// Script class Canvas: an RGBA image in memory.
#include <cstdio>
#include <cstring>
#include "core/out_of_memory.h"
#include "geometry/geometry_binding.h"
#include "graphics/graphics_binding.h"
#include "graphics/image_load_save.h"
#include "io/stream_binding.h"
#include "script/payload.h"

namespace {

// Streams take at most 2^31 - 1 bytes per call; bigger pixel arrays go in pieces this big.
constexpr uint64_t kTransferPiece = uint64_t(1) << 30;

// Computed in 64 bits because the largest canvas has 2^30 - 1 pixels, whose byte count does not
// fit in int32_t.
uint64_t PixelBytes(const Canvas* canvas) {
    return uint64_t(canvas->getWidth()) * uint64_t(canvas->getHeight()) * 4;
}

// False only when the stream knows its end and holds fewer than size bytes before it, so a
// damaged or hostile size does not allocate a canvas the data cannot fill.
bool StreamMayHold(IStream* stream, uint64_t size) {
    int32_t here = stream->tell();
    // Without a known position or a reachable end nothing can be said about the length, so the
    // answer is true and the later reads decide.
    if (here < 0 || !stream->seek(0, IStream::END)) return true;
    int32_t end = stream->tell();
    // The caller goes on reading the payload from here, so the position has to be put back before
    // returning.
    stream->seek(here, IStream::BEG);
    return end < 0 || int64_t(end) - here >= int64_t(size);
}

// The message goes through "%s" so that a percent sign in it is not taken as a format directive.
SQInteger RaiseImageStatus(HSQUIRRELVM v, ImageStatus status) {
    return RaiseScriptError(v, "%s", ImageStatusMessage(status));
}

// Pushes the canvas a loader made, or raises its failure.
SQInteger PushLoaded(HSQUIRRELVM v, ImageStatus status, const Ref<Canvas>& canvas) {
    if (status != ImageStatus::Ok) return RaiseImageStatus(v, status);
    PushCanvas(v, canvas.get());
    return 1;
}

// Uses selfIsInstance instead of self because no Canvas is attached yet; that happens only in
// AttachObject at the end. Without the third argument the canvas is opaque black. With it the Blob
// must match exactly: 2 x 3 pixels need 2 * 3 * 4 = 24 bytes. A size beyond the canvas limit is
// not a script error but the OutOfMemory that NewCanvas throws.
SQInteger constructor(HSQUIRRELVM v) {
    Args args(v);
    args.selfIsInstance(kCanvasType);
    args.atLeast(2);
    SQInteger width = args.integer(1, "width");
    SQInteger height = args.integer(2, "height");
    Blob* pixels = args.has(3) ? args.instance<Blob>(3, "pixels", kBlobType) : nullptr;
    args.check(width >= 1, "Invalid width");
    args.check(height >= 1, "Invalid height");
    // Skipped after a failed size check; in 64 bits the product cannot overflow.
    if (pixels)
        args.check(uint64_t(pixels->size()) == uint64_t(width) * uint64_t(height) * 4,
                   "Invalid pixels");
    if (args.failed()) return args.error();
    AttachObject(v, NewCanvas(width, height, pixels ? pixels->data() : nullptr));
    return 0;
}

SQInteger load(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas;
    // The whole name, zero bytes included, so the path resolver refuses such a name.
    ImageStatus status = LoadImageFile(std::string(filename, size_t(length)), canvas);
    return PushLoaded(v, status, canvas);
}

// Static like Load, so there is no 'this' to fetch; the canvas is a new one, pushed only when the
// loader reports Ok.
SQInteger loadFromStream(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas;
    ImageStatus status = LoadImageStream(stream, canvas);
    return PushLoaded(v, status, canvas);
}

SQInteger save(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    if (args.failed()) return args.error();
    ImageStatus status = SaveImageFile(std::string(filename, size_t(length)), self);
    return status == ImageStatus::Ok ? 0 : RaiseImageStatus(v, status);
}

SQInteger saveToStream(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    if (args.failed()) return args.error();
    ImageStatus status = SaveImageStream(stream, self);
    return status == ImageStatus::Ok ? 0 : RaiseImageStatus(v, status);
}

// The script gets a copy: writing to the Blob does not change the canvas, and putting changed
// bytes back means constructing a new Canvas from them.
SQInteger getPixels(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    if (args.failed()) return args.error();
    uint64_t size = PixelBytes(self);
    // Tested before the cast below, since a large canvas can have more bytes than a Blob may hold.
    if (size > uint64_t(Blob::kMaxCapacity)) throw OutOfMemory();
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(size));
    std::memcpy(blob->data(), self->getPixels(), size);
    PushBlob(v, blob.get());
    return 1;
}

// The section is clipped to the canvas, so the copy can be smaller than asked for.
// Canvas::cloneSection returns an empty Ref when no pixel is shared, which becomes a script error
// here.
SQInteger cloneSection(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(1);
    Rect* section = args.instance<Rect>(1, "section", kRectType);
    if (args.failed()) return args.error();
    Ref<Canvas> copy = self->cloneSection(*section);
    if (!copy) return RaiseScriptError(v, "Could not clone section");
    PushCanvas(v, copy.get());
    return 1;
}

SQInteger getPixel(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(2);
    SQInteger x = args.integer(1, "x");
    SQInteger y = args.integer(2, "y");
    // This first test must come before the range checks, because they read the size through self,
    // which is usable only once the arguments have passed.
    if (args.failed()) return args.error();
    args.check(x >= 0 && x < self->getWidth(), "Invalid x");
    args.check(y >= 0 && y < self->getHeight(), "Invalid y");
    if (args.failed()) return args.error();
    // Where SQInteger has 32 bits, a colour with red of 0x80 or more comes out negative:
    // 0xFF0000FF reads as -16776961. The bits are the same, and the cast to uint32_t in setPixel
    // gives the colour back.
    sq_pushinteger(v, static_cast<SQInteger>(self->getPixel(x, y)));
    return 1;
}

SQInteger setPixel(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(3);
    SQInteger x = args.integer(1, "x");
    SQInteger y = args.integer(2, "y");
    SQInteger color = args.integer(3, "color");
    if (args.failed()) return args.error();
    args.check(x >= 0 && x < self->getWidth(), "Invalid x");
    args.check(y >= 0 && y < self->getHeight(), "Invalid y");
    if (args.failed()) return args.error();
    self->setPixel(x, y, static_cast<uint32_t>(color));
    return 0;
}

// Indexes run row by row from the top left, index = y * width + x. On a 4 x 3 canvas they go from
// 0 to 11, and (1, 2) is 2 * 4 + 1 = 9. The pixel count fits in int32_t because of the canvas size
// limit.
bool IsPixelIndex(const Canvas* canvas, SQInteger index) {
    return index >= 0 && index < canvas->getPixelCount();
}

SQInteger getPixelByIndex(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(1);
    SQInteger index = args.integer(1, "index");
    if (args.failed()) return args.error();
    // A separate check after the arguments have passed, because IsPixelIndex dereferences self.
    if (!args.check(IsPixelIndex(self, index), "Invalid index")) return args.error();
    sq_pushinteger(v, static_cast<SQInteger>(self->getPixelByIndex(index)));
    return 1;
}

SQInteger setPixelByIndex(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(2);
    SQInteger index = args.integer(1, "index");
    SQInteger color = args.integer(2, "color");
    if (args.failed()) return args.error();
    if (!args.check(IsPixelIndex(self, index), "Invalid index")) return args.error();
    self->setPixelByIndex(index, static_cast<uint32_t>(color));
    return 0;
}

// Sizes below 1 are script errors, whereas one beyond the canvas limit throws OutOfMemory out of
// Canvas::resize and leaves the canvas as it was.
SQInteger resize(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(2);
    SQInteger width = args.integer(1, "width");
    SQInteger height = args.integer(2, "height");
    args.check(width >= 1, "Invalid width");
    args.check(height >= 1, "Invalid height");
    if (args.failed()) return args.error();
    self->resize(width, height);
    return 0;
}

SQInteger fill(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(1);
    SQInteger color = args.integer(1, "color");
    if (args.failed()) return args.error();
    self->fill(static_cast<uint32_t>(color));
    return 0;
}

SQInteger flipHorizontally(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    if (args.failed()) return args.error();
    self->flipHorizontally();
    return 0;
}

SQInteger flipVertically(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    if (args.failed()) return args.error();
    self->flipVertically();
    return 0;
}

// Serves two kinds of key: an integer reads a pixel, as in canvas[5], and a string reads width or
// height. An index out of range is reported as a missing member, unlike getPixelByIndex, which
// raises "Invalid index".
SQInteger metaGet(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(1);
    // The argument count has to be settled before typeOf looks at argument 1.
    if (args.failed()) return args.error();
    if (args.typeOf(1) == OT_INTEGER) {
        SQInteger index = args.integer(1, "index");
        if (!IsPixelIndex(self, index)) return ThrowMissingMember(v);
        sq_pushinteger(v, static_cast<SQInteger>(self->getPixelByIndex(index)));
        return 1;
    }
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

// Accepts only an integer index, so width and height cannot be assigned; resize is the way to
// change them.
SQInteger metaSet(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(2);
    SQInteger index = args.integer(1, "index");
    SQInteger color = args.integer(2, "value");
    if (args.failed()) return args.error();
    if (!IsPixelIndex(self, index)) return ThrowMissingMember(v);
    self->setPixelByIndex(index, static_cast<uint32_t>(color));
    return 0;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    if (args.failed()) return args.error();
    char address[32];
    char text[128];
    // 43 characters of fixed text, two sizes of at most 10 digits and an address of at most 31
    // make 94, so the text fits and n is its true length.
    int n = std::snprintf(text, sizeof text, "<Canvas instance at %s (width = %d, height = %d)>",
                          FormatAddress(self, address, sizeof address), self->getWidth(),
                          self->getHeight());
    sq_pushstring(v, text, n);
    return 1;
}

// Lets foreach walk the pixels: Squirrel passes the previous index, null at the start, and reads
// the value at each index it gets back through _get. Both therefore have to agree on the range 0
// to pixel count - 1.
SQInteger metaNexti(HSQUIRRELVM v) {
    Args args(v);
    Canvas* self = args.self<Canvas>(kCanvasType);
    args.exactCount(1);
    if (args.failed()) return args.error();
    return PushNextIndex(args, self->getPixelCount());
}

// Runs on the clone, which has no canvas of its own yet, hence selfIsInstance. It attaches a full
// copy of the pixels, so drawing into one of the two does not show in the other.
SQInteger metaCloned(HSQUIRRELVM v) {
    Args args(v);
    args.selfIsInstance(kCanvasType);
    args.exactCount(1);
    Canvas* original = args.instance<Canvas>(1, "original", kCanvasType);
    if (args.failed()) return args.error();
    AttachObject(v, NewCanvas(original->getWidth(), original->getHeight(), original->getPixels()));
    return 0;
}

SQInteger metaDump(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = nullptr;
    Canvas* canvas = BeginDumpOf<Canvas>(args, kCanvasType, &stream);
    if (args.failed()) return args.error();
    return WritePixelPayload(v, stream, "Canvas", canvas);
}

SQInteger metaLoad(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = BeginLoad(args);
    if (args.failed()) return args.error();
    Ref<Canvas> canvas;
    // A negative result means that the error has already been raised and must be passed on
    // unchanged; the Ref is empty then and must not be pushed.
    SQInteger result = ReadPixelPayload(v, stream, canvas);
    if (result < 0) return result;
    PushCanvas(v, canvas.get());
    return 1;
}

const FunctionEntry kMethods[] = {
    {"constructor", constructor},
    {"save", save},
    {"saveToStream", saveToStream},
    {"getPixels", getPixels},
    {"cloneSection", cloneSection},
    {"getPixel", getPixel},
    {"setPixel", setPixel},
    {"getPixelByIndex", getPixelByIndex},
    {"setPixelByIndex", setPixelByIndex},
    {"resize", resize},
    {"fill", fill},
    {"flipHorizontally", flipHorizontally},
    {"flipVertically", flipVertically},
    {"_get", metaGet},
    {"_set", metaSet},
    {"_typeof", TypeOf<kCanvasType>},
    {"_tostring", metaTostring},
    {"_nexti", metaNexti},
    {"_cloned", metaCloned},
    {nullptr, nullptr}};

// Called on the class and not on an instance: Load and LoadFromStream make a canvas, and _dump and
// _load take the stream as an argument.
const FunctionEntry kStatics[] = {
    {"Load", load},
    {"LoadFromStream", loadFromStream},
    {"_dump", metaDump},
    {"_load", metaLoad},
    {nullptr, nullptr}};

}  // namespace

// The record size is 0 because the instance holds no inline data, unlike Rect and Vec2; it refers
// to a reference-counted Canvas attached to it.
const ScriptClass CanvasClass{kCanvasType, nullptr, 0, kMethods, kStatics, nullptr};

// Layout: class name, width, height, then the raw pixel bytes, top row first. The class name is a
// parameter, so the same layout can be written under another name; ReadPixelPayload must stay in
// step with everything from the width on.
SQInteger WritePixelPayload(HSQUIRRELVM v, IStream* stream, const char* className,
                            const Canvas* canvas) {
    PayloadWriter out(stream);
    out.className(className);
    out.i32(canvas->getWidth());
    out.i32(canvas->getHeight());
    const uint8_t* pixels = canvas->getPixels();
    // A 20000 x 20000 canvas has 1600000000 bytes and goes out as pieces of 1073741824 and
    // 526258176. The loop ends at the first failed write, and the ok() test after it reports the
    // failure.
    for (uint64_t done = 0, size = PixelBytes(canvas); done < size && out.ok();) {
        uint64_t piece = size - done < kTransferPiece ? size - done : kTransferPiece;
        out.bytes(pixels + done, static_cast<int32_t>(piece));
        done += piece;
    }
    return out.ok() ? 0 : RaiseScriptError(v, "Write error");
}

SQInteger ReadPixelPayload(HSQUIRRELVM v, IStream* stream, Ref<Canvas>& canvas) {
    // Emptied first and set only at the very end, so after any failure the caller holds an empty
    // Ref and not a half-read image.
    canvas.reset();
    PayloadReader in(stream);
    int32_t width = in.i32();
    int32_t height = in.i32();
    // Tested before the dimensions are judged, so a stream that ends early gives "Read error" and
    // not a complaint about values that were never read.
    if (!in.ok()) return RaiseScriptError(v, "Read error");
    if (width < 1 || height < 1) return RaiseScriptError(v, "Invalid dimensions");
    // The bytes first: a damaged save fails as a script error, which the game can catch,
    // before its size could reach the canvas limit and end the game as out of memory.
    const uint64_t size = uint64_t(width) * uint64_t(height) * 4;
    // Asked before NewCanvas, so that a short stream does not first cost an allocation of the full
    // size.
    if (!StreamMayHold(stream, size)) return RaiseScriptError(v, "Read error");
    // Only from a stream that cannot tell its end: no canvas this big exists to be dumped.
    if (!Canvas::sizeAllowed(width, height)) return RaiseScriptError(v, "Invalid dimensions");
    Ref<Canvas> result = NewCanvas(width, height);
    uint8_t* pixels = result->getPixels();
    // Reads the same pieces the writer makes. An early return drops the last reference to result,
    // which frees the partly filled canvas.
    for (uint64_t done = 0; done < size;) {
        uint64_t piece = size - done < kTransferPiece ? size - done : kTransferPiece;
        if (!in.bytes(pixels + done, static_cast<int32_t>(piece)))
            return RaiseScriptError(v, "Read error");
        done += piece;
    }
    canvas = std::move(result);
    return 0;
}
