#pragma once
// Script classes Sound and SoundEffect: wrapping native sounds in instances.
#include <squirrel.h>
#include "audio/sound.h"
#include "io/blob.h"
#include "io/file.h"
#include "script/binding.h"

extern const ScriptClass SoundClass;
extern const ScriptClass SoundEffectClass;

// New instance (constructor not run) holding one more reference to the native object, left
// on top of the stack; the caller keeps its own reference.
inline void PushSound(HSQUIRRELVM v, ISound* sound) { PushObject(v, SoundClass, sound); }
inline void PushSoundEffect(HSQUIRRELVM v, ISoundEffect* effect) {
    PushObject(v, SoundEffectClass, effect);
}

// --- Shared by the two classes' bindings ---

// The file named by a virtual path, opened for reading; empty when it cannot be. The whole
// name is passed, zero bytes included, so the path resolver refuses such a name.
Ref<File> OpenSoundFile(const char* filename, SQInteger length);

// A private copy of all the stream holds, its position left as it was; empty when it cannot
// be read whole. A streamed sound is read by the audio thread while the script goes on
// using (reading, writing, closing) the stream it passed on its own thread: the sound reads
// the copy, which nothing else can reach.
Ref<Blob> CopyOfStream(IStream* stream);

// The value written to a pitch or pan member (argument 2 of _set), checked: an integer, in
// range ("Invalid pitch", "Invalid pan"). False once a check has raised its error.
bool FetchPitchValue(Args& args, int32_t& pitch);
bool FetchPanValue(Args& args, int32_t& pan);

// Pushes prefix, the native object's address and ")>": the _tostring text of both classes.
SQInteger PushSoundDescription(HSQUIRRELVM v, const char* prefix, const void* self);
