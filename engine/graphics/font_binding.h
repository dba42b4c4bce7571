#pragma once
// Script class Font and the text drawing function, registered by RegisterGraphics after the
// classes and functions before them.
#include <squirrel.h>
#include "graphics/font.h"
#include "script/binding.h"

extern const ScriptClass FontClass;
extern const FunctionEntry kTextFunctions[];

inline void PushFont(HSQUIRRELVM v, Font* font) { PushObject(v, FontClass, font); }
inline Font* GetFont(HSQUIRRELVM v, SQInteger idx) { return GetInstance<Font>(v, idx, kFontType); }
