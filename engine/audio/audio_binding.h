#pragma once
// Script classes Sound and SoundEffect: wrapping native sounds in instances.
#include <squirrel.h>
#include "audio/sound.h"
#include "script/binding.h"

extern const ScriptClass SoundClass;
extern const ScriptClass SoundEffectClass;

// New instance (constructor not run) holding one more reference to the native object, left
// on top of the stack; the caller keeps its own reference.
inline void PushSound(HSQUIRRELVM v, ISound* sound) { PushObject(v, SoundClass, sound); }
inline void PushSoundEffect(HSQUIRRELVM v, ISoundEffect* effect) {
    PushObject(v, SoundEffectClass, effect);
}
