#pragma once
// Script classes Canvas and Texture: wrapping native canvases and textures in instances,
// fetching them from arguments, and the pixel payload both classes serialise.
#include <squirrel.h>
#include "graphics/canvas.h"
#include "graphics/texture.h"
#include "io/stream.h"
#include "script/binding.h"

extern const ScriptClass CanvasClass;
extern const ScriptClass TextureClass;

// New instance (constructor not run) holding one more reference to the native object, left
// on top of the stack; the caller keeps its own reference.
inline void PushCanvas(HSQUIRRELVM v, Canvas* canvas) { PushObject(v, CanvasClass, canvas); }
inline void PushTexture(HSQUIRRELVM v, Texture* texture) { PushObject(v, TextureClass, texture); }

// The native object of the Canvas / Texture instance at stack index idx, or null for
// anything else (also an instance whose constructor never ran).
inline Canvas* GetCanvas(HSQUIRRELVM v, SQInteger idx) {
    return GetInstance<Canvas>(v, idx, kCanvasType);
}
inline Texture* GetTexture(HSQUIRRELVM v, SQInteger idx) {
    return GetInstance<Texture>(v, idx, kTextureType);
}

// The payload of Canvas._dump and Texture._dump: name length, class name, width, height
// and the pixel bytes. Raises "Write error" at the first short write.
SQInteger WritePixelPayload(HSQUIRRELVM v, IStream* stream, const char* className,
                            const Canvas* canvas);
// The part of that payload _load reads (width, height, pixels) into a new canvas, stored in
// canvas. Raises "Read error" or "Invalid dimensions" and leaves canvas empty.
SQInteger ReadPixelPayload(HSQUIRRELVM v, IStream* stream, Ref<Canvas>& canvas);
