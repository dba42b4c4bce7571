/*
 * Exposes the inclusive-corner rectangle to scripts as a position and a size. The methods fetch
 * 'this' and their arguments through Args, which gathers failures, so the pointers are used only
 * after failed() has been tested; the return value is the number of results pushed for Squirrel.
 * Only the four corners are stored: width and height are worked out on reading and turned back
 * into x2 and y2 on writing. _dump and _load carry the same four corners.
 */
#include <cstdio>
#include <cstring>
#include "geometry/geometry_binding.h"
#include "script/payload.h"

namespace {

enum class RectKey { X, Y, Width, Height, None };

RectKey FindKey(const char* name) {
    static const struct { const char* name; RectKey key; } kKeys[] = {
        {"x", RectKey::X}, {"y", RectKey::Y}, {"width", RectKey::Width},
        {"height", RectKey::Height}};
    for (const auto& row : kKeys)
        if (std::strcmp(row.name, name) == 0) return row.key;
    return RectKey::None;
}

// Any size is accepted: Rect(5, 5, 0, 10) stores x2 = 5 + 0 - 1 = 4, and isValid then gives false.
SQInteger constructor(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(4);
    SQInteger x = args.integer(1, "x");
    SQInteger y = args.integer(2, "y");
    SQInteger width = args.integer(3, "width");
    SQInteger height = args.integer(4, "height");
    if (args.failed()) return args.error();
    *self = MakeRect(x, y, width, height);
    return 0;
}

SQInteger isValid(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    if (args.failed()) return args.error();
    sq_pushbool(v, IsValidRect(*self));
    return 1;
}

// Strict test: with equal rows and columns 0..9 and 9..18 it gives false although column 9 is
// common, while getIntersection on the same pair returns a valid rectangle one column wide.
SQInteger intersects(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(1);
    Rect* other = args.instance<Rect>(1, "other", kRectType);
    if (args.failed()) return args.error();
    sq_pushbool(v, RectsIntersect(*self, *other));
    return 1;
}

// Returns a Rect even when nothing is shared; scripts recognise that case by isValid() being
// false.
SQInteger getIntersection(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(1);
    Rect* other = args.instance<Rect>(1, "other", kRectType);
    if (args.failed()) return args.error();
    PushRect(v, IntersectRects(*self, *other));
    return 1;
}

// Corners are inclusive: Rect(0, 0, 10, 10) contains (9, 9) but not (10, 10).
SQInteger containsPoint(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(2);
    SQInteger x = args.integer(1, "x");
    SQInteger y = args.integer(2, "y");
    if (args.failed()) return args.error();
    sq_pushbool(v, RectContainsPoint(*self, x, y));
    return 1;
}

SQInteger containsRect(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(1);
    Rect* inner = args.instance<Rect>(1, "rect", kRectType);
    if (args.failed()) return args.error();
    sq_pushbool(v, RectContains(*self, *inner));
    return 1;
}

SQInteger metaGet(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(1);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    switch (FindKey(index)) {
        case RectKey::X: sq_pushinteger(v, self->x1); return 1;
        case RectKey::Y: sq_pushinteger(v, self->y1); return 1;
        case RectKey::Width: sq_pushinteger(v, RectWidth(*self)); return 1;
        case RectKey::Height: sq_pushinteger(v, RectHeight(*self)); return 1;
        case RectKey::None: break;
    }
    return ThrowMissingMember(v);
}

SQInteger metaSet(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(2);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    // The name is looked up before the value is fetched, so an unknown member is reported as
    // missing whatever was assigned to it.
    RectKey key = FindKey(index);
    if (key == RectKey::None) return ThrowMissingMember(v);
    SQInteger value = args.integer(2, "value");
    if (args.failed()) return args.error();
    switch (key) {
        case RectKey::X:
            // Moving keeps the width, so x2 must be computed while x1 still holds the old value.
            // With x1 = 10, x2 = 19 and value 30, x2 becomes 19 + 30 - 10 = 39, still 10 columns.
            self->x2 = WrapSub(WrapAdd(self->x2, value), self->x1);
            self->x1 = value;
            break;
        case RectKey::Y:
            self->y2 = WrapSub(WrapAdd(self->y2, value), self->y1);
            self->y1 = value;
            break;
        // Resizing keeps the top-left corner: with x1 = 10, width 5 gives x2 = 14 and width 0
        // gives x2 = 9, an invalid rectangle.
        case RectKey::Width: self->x2 = WrapSub(WrapAdd(self->x1, value), 1); break;
        case RectKey::Height: self->y2 = WrapSub(WrapAdd(self->y1, value), 1); break;
        case RectKey::None: break;
    }
    return 0;
}

// Squirrel calls this on the fresh clone, whose constructor does not run, with the source instance
// as argument.
SQInteger metaCloned(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    args.exactCount(1);
    Rect* original = args.instance<Rect>(1, "original", kRectType);
    if (args.failed()) return args.error();
    *self = *original;
    return 0;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    Rect* self = args.self<Rect>(kRectType);
    if (args.failed()) return args.error();
    char address[32];
    char text[160];
    // The fixed text has 53 characters, the four integers take at most 11 each and the address at
    // most 31: 128 in all, so nothing is cut and n is the true length.
    int n = std::snprintf(text, sizeof text,
                          "<Rect instance at %s (x = %d, y = %d, width = %d, height = %d)>",
                          FormatAddress(self, address, sizeof address), self->x1, self->y1,
                          RectWidth(*self), RectHeight(*self));
    sq_pushstring(v, text, n);
    return 1;
}

SQInteger metaDump(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = nullptr;
    Rect* rect = BeginDumpOf<Rect>(args, kRectType, &stream);
    if (args.failed()) return args.error();
    PayloadWriter out(stream);
    out.className("Rect");
    out.i32(rect->x1);
    out.i32(rect->y1);
    out.i32(rect->x2);
    out.i32(rect->y2);
    if (!out.ok()) return RaiseScriptError(v, "Write error");
    return 0;
}

// Reads the corners in the order metaDump writes them; changing one side alone would misread
// existing saves. The instance is pushed only after all four reads succeeded.
SQInteger metaLoad(HSQUIRRELVM v) {
    Args args(v);
    IStream* stream = BeginLoad(args);
    if (args.failed()) return args.error();
    PayloadReader in(stream);
    Rect rect;
    rect.x1 = in.i32();
    rect.y1 = in.i32();
    rect.x2 = in.i32();
    rect.y2 = in.i32();
    if (!in.ok()) return RaiseScriptError(v, "Read error");
    PushRect(v, rect);
    return 1;
}

const FunctionEntry kMethods[] = {
    {"constructor", constructor},
    {"isValid", isValid},
    {"intersects", intersects},
    {"getIntersection", getIntersection},
    {"containsPoint", containsPoint},
    {"containsRect", containsRect},
    {"_get", metaGet},
    {"_set", metaSet},
    {"_typeof", TypeOf<kRectType>},
    {"_cloned", metaCloned},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

const FunctionEntry kStatics[] = {
    {"_dump", metaDump},
    {"_load", metaLoad},
    {nullptr, nullptr}};

}  // namespace

const ScriptClass RectClass{kRectType, nullptr, sizeof(Rect), kMethods, kStatics, nullptr};

void PushRect(HSQUIRRELVM v, const Rect& rect) {
    *static_cast<Rect*>(PushInline(v, RectClass)) = rect;
}
