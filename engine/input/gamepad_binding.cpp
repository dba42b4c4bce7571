// The script face of gamepads: queries by joystick number, the mappings a game adds, and the
// constants of the standard layout.
#include <cstdint>

#include "input/gamepad.h"
#include "input/gamepad_tables_binding.h"

namespace {

// The pattern of the functions below: read the arguments through args, test failed() once before
// the engine is asked, push the result, and return 1 to tell Squirrel that one value on the stack
// is the result.
SQInteger isGamepad(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger joy = args.integer(1, "joy");
    if (args.failed()) return args.error();
    sq_pushbool(v, IsGamepad(joy));
    return 1;
}

SQInteger getGamepadName(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger joy = args.integer(1, "joy");
    if (args.failed()) return args.error();
    // A number that is no gamepad gives the script null, not an error. Squirrel makes its own copy
    // of the string, so SDL's pointer need not outlive the call.
    if (const char* name = GetGamepadName(joy))
        sq_pushstring(v, name, -1);
    else
        sq_pushnull(v);
    return 1;
}

// A well-formed call never raises an error for an unknown joystick or button; button 15, one past
// the layout, simply reads as false.
SQInteger isGamepadButtonDown(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger button = args.integer(2, "button");
    if (args.failed()) return args.error();
    sq_pushbool(v, IsGamepadButtonDown(joy, button));
    return 1;
}

// Gives the same percentage as the "value" slot of a GAMEPAD_AXIS_MOTION_EVENT, since both come
// from GamepadAxisPercent.
SQInteger getGamepadAxis(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger axis = args.integer(2, "axis");
    if (args.failed()) return args.error();
    sq_pushinteger(v, GetGamepadAxis(joy, axis));
    return 1;
}

// The length travels with the text, so a zero byte inside the script's string does not end it
// early; AddGamepadMappings then refuses just the line that holds it.
SQInteger addGamepadMappings(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger length = 0;
    const char* text = args.string(1, "text", &length);
    if (args.failed()) return args.error();
    const int32_t added = AddGamepadMappings(text, static_cast<size_t>(length));
    // Only a text from which SDL took nothing is an error, and that includes one of blank lines
    // and comments alone. A comment, a line for another platform and one accepted line together
    // answer 1.
    if (added == 0) return RaiseScriptError(v, "Invalid mapping");
    sq_pushinteger(v, added);
    return 1;
}

}  // namespace

// A const at namespace scope is private to its source file by default; the extern declaration in
// gamepad_tables_binding.h is what lets RegisterInput link to this table and the next. No length
// goes with them, so the null entry has to stay last.
const FunctionEntry kGamepadFunctions[] = {
    {"IsGamepad", isGamepad},
    {"GetGamepadName", getGamepadName},
    {"IsGamepadButtonDown", isGamepadButtonDown},
    {"GetGamepadAxis", getGamepadAxis},
    {"AddGamepadMappings", addGamepadMappings},
    {nullptr, nullptr},
};

// The values come from the enums themselves, so a script's constants cannot drift from the codes
// the queries check.
const ConstantEntry kGamepadConstants[] = {
    {"GAMEPAD_BUTTON_A", GAMEPAD_BUTTON_A},
    {"GAMEPAD_BUTTON_B", GAMEPAD_BUTTON_B},
    {"GAMEPAD_BUTTON_X", GAMEPAD_BUTTON_X},
    {"GAMEPAD_BUTTON_Y", GAMEPAD_BUTTON_Y},
    {"GAMEPAD_BUTTON_BACK", GAMEPAD_BUTTON_BACK},
    {"GAMEPAD_BUTTON_GUIDE", GAMEPAD_BUTTON_GUIDE},
    {"GAMEPAD_BUTTON_START", GAMEPAD_BUTTON_START},
    {"GAMEPAD_BUTTON_LEFTSTICK", GAMEPAD_BUTTON_LEFTSTICK},
    {"GAMEPAD_BUTTON_RIGHTSTICK", GAMEPAD_BUTTON_RIGHTSTICK},
    {"GAMEPAD_BUTTON_LEFTSHOULDER", GAMEPAD_BUTTON_LEFTSHOULDER},
    {"GAMEPAD_BUTTON_RIGHTSHOULDER", GAMEPAD_BUTTON_RIGHTSHOULDER},
    {"GAMEPAD_BUTTON_DPAD_UP", GAMEPAD_BUTTON_DPAD_UP},
    {"GAMEPAD_BUTTON_DPAD_DOWN", GAMEPAD_BUTTON_DPAD_DOWN},
    {"GAMEPAD_BUTTON_DPAD_LEFT", GAMEPAD_BUTTON_DPAD_LEFT},
    {"GAMEPAD_BUTTON_DPAD_RIGHT", GAMEPAD_BUTTON_DPAD_RIGHT},
    {"GAMEPAD_AXIS_LEFTX", GAMEPAD_AXIS_LEFTX},
    {"GAMEPAD_AXIS_LEFTY", GAMEPAD_AXIS_LEFTY},
    {"GAMEPAD_AXIS_RIGHTX", GAMEPAD_AXIS_RIGHTX},
    {"GAMEPAD_AXIS_RIGHTY", GAMEPAD_AXIS_RIGHTY},
    {"GAMEPAD_AXIS_TRIGGERLEFT", GAMEPAD_AXIS_TRIGGERLEFT},
    {"GAMEPAD_AXIS_TRIGGERRIGHT", GAMEPAD_AXIS_TRIGGERRIGHT},
    {nullptr, 0},
};
