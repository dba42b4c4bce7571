// The script face of the input module: global functions and integer constants.
#include <cstdint>

#include "input/gamepad_tables_binding.h"
#include "input/input.h"
#include "script/binding.h"
#include "script/register.h"

namespace {

// The slots of each event table after "type", by event type: integers taken from the
// event's values in order, the key's repeat flag, or the typed text.
enum class SlotKind { Value, Repeat, Text };
// One entry of a script event table: the key the script reads, and which part of the InputEvent
// fills it.
struct EventSlot {
    const char* name;
    SlotKind kind;
};
// Only the first count slots are read; the rest of the array is zero-initialised, with null names.
// Three is enough for a row that uses every element of InputEvent::values.
struct EventSlots {
    int count;
    EventSlot slots[3];
};
// Shortens the rows below for the commonest kind of slot. It is constexpr so that the table can be
// built at compile time.
constexpr EventSlot Integer(const char* name) { return {name, SlotKind::Value}; }
constexpr EventSlot kRepeat{"repeat", SlotKind::Repeat};
// The event type is the index, so the rows must stand in the order of InputEventType. Within a
// row, the order of the integer slots must be the order in which Convert (events.cpp) fills
// values: for a hat motion "joy" is values[0], "hat" values[1] and "value" values[2].
constexpr EventSlots kEventSlots[] = {
    {2, {Integer("key"), kRepeat}},                         // KEY_DOWN_EVENT
    {2, {Integer("key"), kRepeat}},                         // KEY_UP_EVENT
    {1, {Integer("button")}},                               // MOUSE_BUTTON_DOWN_EVENT
    {1, {Integer("button")}},                               // MOUSE_BUTTON_UP_EVENT
    {2, {Integer("dx"), Integer("dy")}},                    // MOUSE_MOTION_EVENT
    {2, {Integer("dx"), Integer("dy")}},                    // MOUSE_WHEEL_MOTION_EVENT
    {2, {Integer("joy"), Integer("button")}},               // JOY_BUTTON_DOWN_EVENT
    {2, {Integer("joy"), Integer("button")}},               // JOY_BUTTON_UP_EVENT
    {3, {Integer("joy"), Integer("axis"), Integer("value")}},  // JOY_AXIS_MOTION_EVENT
    {3, {Integer("joy"), Integer("hat"), Integer("value")}},   // JOY_HAT_MOTION_EVENT
    {0, {}},                                                // APP_QUIT_EVENT
    {1, {{"text", SlotKind::Text}}},                        // TEXT_INPUT_EVENT
    {2, {Integer("joy"), Integer("button")}},               // GAMEPAD_BUTTON_DOWN_EVENT
    {2, {Integer("joy"), Integer("button")}},               // GAMEPAD_BUTTON_UP_EVENT
    {3, {Integer("joy"), Integer("axis"), Integer("value")}},  // GAMEPAD_AXIS_MOTION_EVENT
};
constexpr int32_t kNumEventTypes = static_cast<int32_t>(sizeof kEventSlots / sizeof kEventSlots[0]);
// Catches a type added at the end of the enum without a row, or a row without a type. It compares
// counts only, so the order of the rows has to be kept by hand.
static_assert(kNumEventTypes == GAMEPAD_AXIS_MOTION_EVENT + 1, "one row per event type");

// Expects the table on top of the stack. Once the key and the value are pushed the table lies at
// -3; sq_newslot pops both, which leaves the table on top again for the next slot.
void NewIntegerSlot(HSQUIRRELVM v, const char* name, int32_t value) {
    sq_pushstring(v, name, -1);
    sq_pushinteger(v, value);
    sq_newslot(v, -3, SQFalse);
}

// Adds the slots of the event's row to the table on top of the stack.
void AddEventSlots(HSQUIRRELVM v, const InputEvent& event, const EventSlots& row) {
    // Counts integer slots separately from i, because repeat and text slots take nothing from
    // values. A key event reads values[0] for "key" and then event.repeat, leaving nextValue at 1.
    int nextValue = 0;
    for (int i = 0; i < row.count; ++i) {
        const EventSlot& slot = row.slots[i];
        sq_pushstring(v, slot.name, -1);
        switch (slot.kind) {
        case SlotKind::Value:
            sq_pushinteger(v, event.values[nextValue++]);
            break;
        case SlotKind::Repeat:
            sq_pushbool(v, event.repeat);
            break;
        case SlotKind::Text:
            // The size is given, so Squirrel need not look for a terminator. The bytes are UTF-8,
            // so one typed character may be several bytes long in the script.
            sq_pushstring(v, event.text.data(), static_cast<SQInteger>(event.text.size()));
            break;
        }
        // Pops the key and value pushed in this round; without it the -3 of the next round would
        // no longer point at the table.
        sq_newslot(v, -3, SQFalse);
    }
}

// Returning 0 tells Squirrel that there is no result, so the script's call evaluates to null.
SQInteger updateInput(HSQUIRRELVM) {
    UpdateInput();
    return 0;
}

// True does not promise that getEvent will deliver something: trackball motion counts as pending
// but has no script form. Nothing is pumped here either, so a script that loops on this alone sees
// no new input until UpdateInput or another pumping call runs.
SQInteger areEventsPending(HSQUIRRELVM v) {
    sq_pushbool(v, AreEventsPending());
    return 1;
}

// Takes one event per call and gives it as a new table, or null when no deliverable event is left.
// A script usually drains the queue by calling until it gets null.
SQInteger getEvent(HSQUIRRELVM v) {
    InputEvent event;
    if (!GetEvent(event)) {
        sq_pushnull(v);
        return 1;
    }
    sq_newtable(v);
    // Every event has this slot, and it tells the script which others to expect; a quit event has
    // nothing else.
    NewIntegerSlot(v, "type", event.type);
    // Guards the index into kEventSlots. The unfinished table is popped first, so that it is not
    // left on the stack beneath the error.
    if (event.type < 0 || event.type >= kNumEventTypes) {
        sq_pop(v, 1);
        return RaiseScriptError(v, "Unrecognized event type");
    }
    AddEventSlots(v, event, kEventSlots[event.type]);
    // The table is still on top after its slots are added, and so becomes the result.
    return 1;
}

// Drops quit requests along with the rest, and QuitEventsTaken does not count them, since only
// GetEvent adds to that number.
SQInteger clearEvents(HSQUIRRELVM) {
    ClearEvents();
    return 0;
}

// A code outside 0 to 105 has no scancode and reads as not held. The state is the one SDL had at
// the last pump, so a script that polls keys must also call UpdateInput or take events.
SQInteger isKeyDown(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger key = args.integer(1, "key");
    if (args.failed()) return args.error();
    sq_pushbool(v, IsKeyDown(key));
    return 1;
}

// Converted from window to frame pixels like the motion events, so adding up "dx" follows this
// position. It too moves on only when events are pumped.
SQInteger getMouseX(HSQUIRRELVM v) {
    sq_pushinteger(v, GetMouseX());
    return 1;
}

SQInteger getMouseY(HSQUIRRELVM v) {
    sq_pushinteger(v, GetMouseY());
    return 1;
}

// Buttons 0 to 4 exist; any other number answers false. The codes are those of the "button" slot
// in mouse events.
SQInteger isMouseButtonDown(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger button = args.integer(1, "button");
    if (args.failed()) return args.error();
    sq_pushbool(v, IsMouseButtonDown(button));
    return 1;
}

// Joysticks are numbered by their place in the list made at start-up, so a script can loop from 0
// to one less than this count.
SQInteger getNumJoysticks(HSQUIRRELVM v) {
    sq_pushinteger(v, GetNumJoysticks());
    return 1;
}

SQInteger getJoystickName(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger joy = args.integer(1, "joy");
    if (args.failed()) return args.error();
    // A null name becomes a script null rather than an error, so a script can test for it.
    if (const char* name = GetJoystickName(joy))
        sq_pushstring(v, name, -1);
    else
        sq_pushnull(v);
    return 1;
}

// The three count queries differ only in the operation.
template <int32_t (*Count)(int32_t)>
SQInteger joystickCount(HSQUIRRELVM v) {
    // The query is a template argument, not a run-time one, so each instantiation is an ordinary
    // function with the signature the function table needs, and no extra state has to be bound to
    // it.
    Args args(v);
    args.exactCount(1);
    SQInteger joy = args.integer(1, "joy");
    if (args.failed()) return args.error();
    sq_pushinteger(v, Count(joy));
    return 1;
}

// Takes the same joystick and button numbers as the "joy" and "button" slots of the joystick
// button events, so a script can mix polling and events.
SQInteger isJoystickButtonDown(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger button = args.integer(2, "button");
    if (args.failed()) return args.error();
    sq_pushbool(v, IsJoystickButtonDown(joy, button));
    return 1;
}

// Not the same scale as the event: JOY_AXIS_MOTION_EVENT carries SDL's raw value, up to 32767,
// while this passes on the scaled position that input.h describes.
SQInteger getJoystickAxis(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger axis = args.integer(2, "axis");
    if (args.failed()) return args.error();
    sq_pushinteger(v, GetJoystickAxis(joy, axis));
    return 1;
}

// The result is one of the JOY_HAT_ constants, which start at 4, so a centred hat is not 0 and
// cannot be tested as false.
SQInteger getJoystickHat(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger hat = args.integer(2, "hat");
    if (args.failed()) return args.error();
    sq_pushinteger(v, GetJoystickHat(joy, hat));
    return 1;
}

// Lets a script ask before it creates a force, since createJoystickForce raises an error where it
// cannot make one.
SQInteger isJoystickHaptic(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger joy = args.integer(1, "joy");
    if (args.failed()) return args.error();
    sq_pushbool(v, IsJoystickHaptic(joy));
    return 1;
}

// Strength is a percentage from 0 to 100; -1 converts to 4294967295 and is refused like 101.
// Duration has no such check, because a negative one is meaningful: the force lasts until it is
// stopped.
SQInteger createJoystickForce(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(3);
    SQInteger joy = args.integer(1, "joy");
    SQInteger strength = args.integer(2, "strength");
    SQInteger duration = args.integer(3, "duration");
    // Read as unsigned, so negative strengths fail too.
    args.check(static_cast<uint32_t>(strength) <= 100, "Invalid strength");
    if (args.failed()) return args.error();
    const int32_t force = CreateJoystickForce(joy, strength, duration);
    // Negative means failure and becomes a script error, so an id that reaches the script is 0 or
    // more. The script must keep it, with the joystick number, to apply, stop or destroy the
    // force.
    if (force < 0) return RaiseScriptError(v, "Could not create joystick force");
    sq_pushinteger(v, force);
    return 1;
}

SQInteger applyJoystickForce(HSQUIRRELVM v) {
    Args args(v);
    // A lower bound rather than an exact count, because times may be left out and then defaults to
    // 1. A negative times runs the effect endlessly.
    args.atLeast(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger force = args.integer(2, "force");
    SQInteger times = args.optInteger(3, "times", 1);
    if (args.failed()) return args.error();
    if (!ApplyJoystickForce(joy, force, times))
        return RaiseScriptError(v, "Could not apply joystick force");
    return 0;
}

// Needs the id from createJoystickForce together with its joystick. Stopping leaves the effect in
// place to be applied again; destroyJoystickForce is what gives it up.
SQInteger stopJoystickForce(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger force = args.integer(2, "force");
    if (args.failed()) return args.error();
    if (!StopJoystickForce(joy, force)) return RaiseScriptError(v, "Could not stop joystick force");
    return 0;
}

// StopAllJoystickForces returns nothing, so unlike stopJoystickForce this cannot tell the script
// about a failure; only bad arguments raise an error.
SQInteger stopAllJoystickForces(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    SQInteger joy = args.integer(1, "joy");
    if (args.failed()) return args.error();
    StopAllJoystickForces(joy);
    return 0;
}

// Reports no failure of the operation either. The id should not be used afterwards.
SQInteger destroyJoystickForce(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    SQInteger joy = args.integer(1, "joy");
    SQInteger force = args.integer(2, "force");
    if (args.failed()) return args.error();
    DestroyJoystickForce(joy, force);
    return 0;
}

// Needed before any TEXT_INPUT_EVENT can arrive, since InitInput switches text input off. Key
// events do not depend on it.
SQInteger startTextInput(HSQUIRRELVM) {
    StartTextInput();
    return 0;
}

SQInteger stopTextInput(HSQUIRRELVM) {
    StopTextInput();
    return 0;
}

SQInteger isTextInputActive(HSQUIRRELVM v) {
    sq_pushbool(v, IsTextInputActive());
    return 1;
}

// The flag is read as a boolean, and the call does nothing to the cursor if the argument is
// refused.
SQInteger showMouseCursor(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    const bool show = args.boolean(1, "show");
    if (args.failed()) return args.error();
    ShowMouseCursor(show);
    return 0;
}

SQInteger isMouseCursorVisible(HSQUIRRELVM v) {
    sq_pushbool(v, IsMouseCursorVisible());
    return 1;
}

// The names on the left are what scripts call. The null entry marks the end, so a new function
// must go before it.
const FunctionEntry kFunctions[] = {
    {"UpdateInput", updateInput},
    {"AreEventsPending", areEventsPending},
    {"GetEvent", getEvent},
    {"ClearEvents", clearEvents},
    {"IsKeyDown", isKeyDown},
    {"GetMouseX", getMouseX},
    {"GetMouseY", getMouseY},
    {"IsMouseButtonDown", isMouseButtonDown},
    {"GetNumJoysticks", getNumJoysticks},
    {"GetJoystickName", getJoystickName},
    {"GetNumJoystickButtons", joystickCount<GetNumJoystickButtons>},
    {"GetNumJoystickAxes", joystickCount<GetNumJoystickAxes>},
    {"GetNumJoystickHats", joystickCount<GetNumJoystickHats>},
    {"IsJoystickButtonDown", isJoystickButtonDown},
    {"GetJoystickAxis", getJoystickAxis},
    {"GetJoystickHat", getJoystickHat},
    {"IsJoystickHaptic", isJoystickHaptic},
    {"CreateJoystickForce", createJoystickForce},
    {"ApplyJoystickForce", applyJoystickForce},
    {"StopJoystickForce", stopJoystickForce},
    {"StopAllJoystickForces", stopAllJoystickForces},
    {"DestroyJoystickForce", destroyJoystickForce},
    // Registered after the functions above, which keep their order: text input and the
    // cursor, then the gamepad functions (gamepad_binding.cpp).
    {"StartTextInput", startTextInput},
    {"StopTextInput", stopTextInput},
    {"IsTextInputActive", isTextInputActive},
    {"ShowMouseCursor", showMouseCursor},
    {"IsMouseCursorVisible", isMouseCursorVisible},
    {nullptr, nullptr},
};

// The first part repeats as plain numbers the codes that input.h and codes.h define, so a change
// there must be made here as well. The event types must match what getEvent puts in "type", and
// the keys what ScancodeToKey gives: 106 of them, numbered 0 to 105. The null entry must stay
// last.
const ConstantEntry kConstants[] = {
    // Event types
    {"KEY_DOWN_EVENT", 0}, {"KEY_UP_EVENT", 1}, {"MOUSE_BUTTON_DOWN_EVENT", 2},
    {"MOUSE_BUTTON_UP_EVENT", 3}, {"MOUSE_MOTION_EVENT", 4}, {"MOUSE_WHEEL_MOTION_EVENT", 5},
    {"JOY_BUTTON_DOWN_EVENT", 6}, {"JOY_BUTTON_UP_EVENT", 7}, {"JOY_AXIS_MOTION_EVENT", 8},
    {"JOY_HAT_MOTION_EVENT", 9}, {"APP_QUIT_EVENT", 10},
    // Keys, 0 to 105
    {"KEY_A", 0}, {"KEY_B", 1}, {"KEY_C", 2}, {"KEY_D", 3}, {"KEY_E", 4}, {"KEY_F", 5},
    {"KEY_G", 6}, {"KEY_H", 7}, {"KEY_I", 8}, {"KEY_J", 9}, {"KEY_K", 10}, {"KEY_L", 11},
    {"KEY_M", 12}, {"KEY_N", 13}, {"KEY_O", 14}, {"KEY_P", 15}, {"KEY_Q", 16}, {"KEY_R", 17},
    {"KEY_S", 18}, {"KEY_T", 19}, {"KEY_U", 20}, {"KEY_V", 21}, {"KEY_W", 22}, {"KEY_X", 23},
    {"KEY_Y", 24}, {"KEY_Z", 25}, {"KEY_1", 26}, {"KEY_2", 27}, {"KEY_3", 28}, {"KEY_4", 29},
    {"KEY_5", 30}, {"KEY_6", 31}, {"KEY_7", 32}, {"KEY_8", 33}, {"KEY_9", 34}, {"KEY_0", 35},
    {"KEY_RETURN", 36}, {"KEY_ESCAPE", 37}, {"KEY_BACKSPACE", 38}, {"KEY_TAB", 39},
    {"KEY_SPACE", 40}, {"KEY_MINUS", 41}, {"KEY_EQUALS", 42}, {"KEY_LEFTBRACKET", 43},
    {"KEY_RIGHTBRACKET", 44}, {"KEY_BACKSLASH", 45}, {"KEY_SEMICOLON", 46}, {"KEY_APOSTROPHE", 47},
    {"KEY_GRAVE", 48}, {"KEY_COMMA", 49}, {"KEY_PERIOD", 50}, {"KEY_SLASH", 51},
    {"KEY_CAPSLOCK", 52}, {"KEY_F1", 53}, {"KEY_F2", 54}, {"KEY_F3", 55}, {"KEY_F4", 56},
    {"KEY_F5", 57}, {"KEY_F6", 58}, {"KEY_F7", 59}, {"KEY_F8", 60}, {"KEY_F9", 61},
    {"KEY_F10", 62}, {"KEY_F11", 63}, {"KEY_F12", 64}, {"KEY_PRINTSCREEN", 65},
    {"KEY_SCROLLLOCK", 66}, {"KEY_PAUSE", 67}, {"KEY_INSERT", 68}, {"KEY_HOME", 69},
    {"KEY_PAGEUP", 70}, {"KEY_DELETE", 71}, {"KEY_END", 72}, {"KEY_PAGEDOWN", 73},
    {"KEY_RIGHT", 74}, {"KEY_LEFT", 75}, {"KEY_DOWN", 76}, {"KEY_UP", 77},
    {"KEY_NUMLOCKCLEAR", 78}, {"KEY_KP_DIVIDE", 79}, {"KEY_KP_MULTIPLY", 80}, {"KEY_KP_MINUS", 81},
    {"KEY_KP_PLUS", 82}, {"KEY_KP_ENTER", 83}, {"KEY_KP_1", 84}, {"KEY_KP_2", 85},
    {"KEY_KP_3", 86}, {"KEY_KP_4", 87}, {"KEY_KP_5", 88}, {"KEY_KP_6", 89}, {"KEY_KP_7", 90},
    {"KEY_KP_8", 91}, {"KEY_KP_9", 92}, {"KEY_KP_0", 93}, {"KEY_KP_PERIOD", 94},
    {"KEY_NONUSBACKSLASH", 95}, {"KEY_KP_EQUALS", 96}, {"KEY_KP_COMMA", 97}, {"KEY_CANCEL", 98},
    {"KEY_CLEAR", 99}, {"KEY_LCTRL", 100}, {"KEY_LSHIFT", 101}, {"KEY_LALT", 102},
    {"KEY_RCTRL", 103}, {"KEY_RSHIFT", 104}, {"KEY_RALT", 105},
    // Mouse buttons
    {"MOUSE_BUTTON_LEFT", 0}, {"MOUSE_BUTTON_MIDDLE", 1}, {"MOUSE_BUTTON_RIGHT", 2},
    {"MOUSE_BUTTON_X1", 3}, {"MOUSE_BUTTON_X2", 4},
    // Joystick axes
    {"JOY_AXIS_X", 0}, {"JOY_AXIS_Y", 1}, {"JOY_AXIS_Z", 2}, {"JOY_AXIS_R", 3},
    // Joystick hat positions
    {"JOY_HAT_CENTERED", 4}, {"JOY_HAT_UP", 5}, {"JOY_HAT_RIGHT", 6}, {"JOY_HAT_DOWN", 7},
    {"JOY_HAT_LEFT", 8}, {"JOY_HAT_RIGHTUP", 9}, {"JOY_HAT_RIGHTDOWN", 10}, {"JOY_HAT_LEFTUP", 11},
    {"JOY_HAT_LEFTDOWN", 12},
    // Registered after the constants above: the event types of text input and gamepads,
    // then the gamepad buttons and axes (gamepad_binding.cpp).
    {"TEXT_INPUT_EVENT", TEXT_INPUT_EVENT}, {"GAMEPAD_BUTTON_DOWN_EVENT", GAMEPAD_BUTTON_DOWN_EVENT},
    {"GAMEPAD_BUTTON_UP_EVENT", GAMEPAD_BUTTON_UP_EVENT},
    {"GAMEPAD_AXIS_MOTION_EVENT", GAMEPAD_AXIS_MOTION_EVENT},
    {nullptr, 0},
};

}  // namespace

// The gamepad tables go in after the tables of this file, functions before constants, which keeps
// the registration order that the comments inside the tables describe.
void RegisterInput(HSQUIRRELVM v) {
    RegisterFunctions(v, kFunctions, false);
    RegisterFunctions(v, kGamepadFunctions, false);
    RegisterConstants(v, kConstants, false);
    RegisterConstants(v, kGamepadConstants, false);
}
