#pragma once
// Script classes Stream, Blob and File: wrapping native streams in instances and fetching
// blobs from arguments.
#include <squirrel.h>
#include "io/blob.h"
#include "io/file.h"
#include "script/binding.h"

extern const ScriptClass StreamClass;
extern const ScriptClass BlobClass;
extern const ScriptClass FileClass;

// New instance (constructor not run) holding one more reference to the native object, left
// on top of the stack; the caller keeps its own reference.
inline void PushStream(HSQUIRRELVM v, IStream* stream) { PushObject(v, StreamClass, stream); }
inline void PushBlob(HSQUIRRELVM v, Blob* blob) { PushObject(v, BlobClass, blob); }
inline void PushFile(HSQUIRRELVM v, File* file) { PushObject(v, FileClass, file); }

// The native blob of the Blob instance at stack index idx, or null for anything else.
inline Blob* GetBlobArg(HSQUIRRELVM v, SQInteger idx) { return GetInstance<Blob>(v, idx, kBlobType); }
