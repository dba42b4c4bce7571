#pragma once
// Script classes Rect and Vec2: fetching their records from arguments and returning new
// instances from native code.
#include <squirrel.h>
#include "geometry/rect.h"
#include "geometry/vec2.h"
#include "script/binding.h"

extern const ScriptClass RectClass;
extern const ScriptClass Vec2Class;

// The record of the Rect / Vec2 instance at stack index idx, or null for anything else.
inline Rect* GetRect(HSQUIRRELVM v, SQInteger idx) { return GetInstance<Rect>(v, idx, kRectType); }
inline Vec2* GetVec2(HSQUIRRELVM v, SQInteger idx) { return GetInstance<Vec2>(v, idx, kVec2Type); }

// New instance holding a copy of the record (constructor not run), left on top of the stack.
void PushRect(HSQUIRRELVM v, const Rect& rect);
void PushVec2(HSQUIRRELVM v, const Vec2& vec);
