/*
 * Hands a null-terminated list of the two geometry classes to RegisterModule.
 */
#include "geometry/geometry_binding.h"
#include "script/register.h"

void RegisterGeometry(HSQUIRRELVM v) {
    static const ScriptClass* const kClasses[] = {&RectClass, &Vec2Class, nullptr};
    RegisterModule(v, kClasses, nullptr, nullptr);
}
