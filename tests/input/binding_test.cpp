// The input functions and constants as scripts see them: a virtual machine with only the
// input module registered, one virtual joystick without force feedback, and SDL events
// pushed into the queue for every event table shape.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/log.h"
#include "input/input.h"
#include "script/context.h"
#include "script/register.h"
#include "script_eval.h"

namespace {

// Table rows pair a script expression with the text expected for its result or error, and Eval
// runs them in one script machine. The log, the virtual pad, the input module and the machine are
// created once and shared by the suite, so a test that presses buttons or moves axes has to put
// them back. Tests drive the module from below, through SDL calls that change the pad or push
// events, and then ask the script functions what they see. Pad changes need an UpdateInput before
// they are read. Rows run in order, so a row may depend on the one before it.
constexpr const char* kSource = "/data/game.nut";
// Used both to build the pad and as the counts JoystickQueries expects from it.
constexpr int kPadAxes = 2, kPadButtons = 4, kPadHats = 1;

// The fixed prefix and tail of an engine error raised by a function on line 1.
std::string ErrorText(const char* function, const std::string& message) {
    // Eval compiles under the same source name, so expected and raised texts agree on it.
    return testing_support::EngineErrorText(kSource, function, message);
}

// The shared state is static because SetUpTestSuite runs before any fixture object exists. It
// reports no failure itself: it returns early, and SetUp then fails each test on what is missing.
class InputBinding : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
        SDL_VirtualJoystickDesc desc;
        // Clears the fields not set below, callbacks included, so SDL does not read stray values
        // from them.
        SDL_zero(desc);
        // SDL checks this field and refuses a description whose version it does not know.
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // TextInputCursorAndGamepadQueries needs a pad that is a plain joystick until the test
        // adds a mapping for it.
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = kPadAxes;
        desc.nbuttons = kPadButtons;
        desc.nhats = kPadHats;
        desc.name = "Orvane Binding Pad";
        // A vendor and product, as USB pads have, so that a mapping for its GUID is found.
        desc.vendor_id = 0x1209;
        desc.product_id = 0x0003;
        // The pad is attached before InitInput, so it is already present when the input module
        // starts.
        if (SDL_JoystickAttachVirtualEx(&desc) < 0) return;
        // The input module is given this pointer, so the log is deleted only after ShutdownInput.
        log_ = new Log;
        started_ = InitInput(log_);
        if (!started_) return;
        // The test's own handle, used to press buttons and move axes. SDL counts the opens of a
        // device, so closing this one leaves other handles to it valid.
        pad_ = SDL_JoystickOpen(0);
        vm_ = OpenScriptVM(1024);
        sq_pushroottable(vm_);
        RegisterInput(vm_);
        sq_pop(vm_, 1);
    }
    static void TearDownTestSuite() {
        // Undone in reverse order of setup: the machine, the handle, the module, its log, then the
        // device and SDL's subsystem. The conditions cover a setup that stopped partway.
        if (vm_) CloseScriptVM(vm_);
        if (pad_) SDL_JoystickClose(pad_);
        if (started_) ShutdownInput();
        // Deleting null does nothing, so this also suits a setup that returned before creating the
        // log.
        delete log_;
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void SetUp() override {
        // A failed ASSERT in SetUp keeps the test body from running, so the tests may use pad_ and
        // vm_ without checking them.
        ASSERT_TRUE(started_) << SDL_GetError();
        ASSERT_NE(pad_, nullptr);
        ASSERT_NE(vm_, nullptr);
        // The tests address the pad as joystick 0 and expect a count of 1, so a real pad plugged
        // into the machine would upset both.
        ASSERT_EQ(GetNumJoysticks(), 1) << "other joysticks on this machine?";
        // Drops events left by attaching the pad or by an earlier test, which GetEvent would
        // otherwise return first.
        ClearEvents();
    }

    // Runs "return (expression);" and describes the result or the error raised.
    static std::string Eval(const std::string& expression) {
        // The text is wrapped in a return, so a row has to be an expression and not a statement.
        // In the described result strings stand in quotes, and the tables expected below list
        // their keys in alphabetical order.
        return testing_support::EvalDescribed(vm_, "return (" + expression + ");", kSource);
    }

    static void Push(const SDL_Event& event) {
        // SDL_PushEvent takes a pointer to a non-const event and may write to it, so the caller's
        // event is copied first.
        SDL_Event copy = event;
        // 1 means queued; 0 would mean that a filter dropped the event, and a negative number is
        // an error.
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
    }

    struct Case {
        std::string expression, expected;
    };
    static void ExpectAll(const std::vector<Case>& cases) {
        // EXPECT_EQ lets the remaining rows run after a mismatch, and the expression in the
        // message tells which row failed.
        for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
    }

    // This and the next three stay null or false until SetUpTestSuite gets that far, which is how
    // TearDownTestSuite knows what to undo.
    static inline Log* log_ = nullptr;
    static inline bool started_ = false;
    static inline SDL_Joystick* pad_ = nullptr;
    static inline HSQUIRRELVM vm_ = nullptr;
};

TEST_F(InputBinding, EveryFunctionIsANativeClosure) {
    const char* const names[] = {
        "UpdateInput", "AreEventsPending", "GetEvent", "ClearEvents", "IsKeyDown", "GetMouseX",
        "GetMouseY", "IsMouseButtonDown", "GetNumJoysticks", "GetJoystickName",
        "GetNumJoystickButtons", "GetNumJoystickAxes", "GetNumJoystickHats",
        "IsJoystickButtonDown", "GetJoystickAxis", "GetJoystickHat", "IsJoystickHaptic",
        "CreateJoystickForce", "ApplyJoystickForce", "StopJoystickForce",
        "StopAllJoystickForces", "DestroyJoystickForce", "StartTextInput", "StopTextInput",
        "IsTextInputActive", "ShowMouseCursor", "IsMouseCursorVisible", "IsGamepad",
        "GetGamepadName", "IsGamepadButtonDown", "GetGamepadAxis", "AddGamepadMappings"};
    // For a name that is not registered, Eval describes an error instead, so the comparison fails
    // and the message gives the name.
    for (const char* name : names) EXPECT_EQ(Eval("typeof " + std::string(name)), "\"function\"") << name;
}

// Every one of the 135 original constants with its value, and the 25 added after them.
TEST_F(InputBinding, Constants) {
    // Numbers are unique only within a group: KEY_A, KEY_DOWN_EVENT and GAMEPAD_BUTTON_A are all
    // 0. The hat positions start at 4, right after the four axes, and the later event types go on
    // from 11, after APP_QUIT_EVENT.
    ExpectAll({
        {"KEY_DOWN_EVENT", "0"}, {"KEY_UP_EVENT", "1"}, {"MOUSE_BUTTON_DOWN_EVENT", "2"},
        {"MOUSE_BUTTON_UP_EVENT", "3"}, {"MOUSE_MOTION_EVENT", "4"},
        {"MOUSE_WHEEL_MOTION_EVENT", "5"}, {"JOY_BUTTON_DOWN_EVENT", "6"},
        {"JOY_BUTTON_UP_EVENT", "7"}, {"JOY_AXIS_MOTION_EVENT", "8"},
        {"JOY_HAT_MOTION_EVENT", "9"}, {"APP_QUIT_EVENT", "10"}, {"KEY_A", "0"}, {"KEY_B", "1"},
        {"KEY_C", "2"}, {"KEY_D", "3"}, {"KEY_E", "4"}, {"KEY_F", "5"}, {"KEY_G", "6"},
        {"KEY_H", "7"}, {"KEY_I", "8"}, {"KEY_J", "9"}, {"KEY_K", "10"}, {"KEY_L", "11"},
        {"KEY_M", "12"}, {"KEY_N", "13"}, {"KEY_O", "14"}, {"KEY_P", "15"}, {"KEY_Q", "16"},
        {"KEY_R", "17"}, {"KEY_S", "18"}, {"KEY_T", "19"}, {"KEY_U", "20"}, {"KEY_V", "21"},
        {"KEY_W", "22"}, {"KEY_X", "23"}, {"KEY_Y", "24"}, {"KEY_Z", "25"}, {"KEY_1", "26"},
        {"KEY_2", "27"}, {"KEY_3", "28"}, {"KEY_4", "29"}, {"KEY_5", "30"}, {"KEY_6", "31"},
        {"KEY_7", "32"}, {"KEY_8", "33"}, {"KEY_9", "34"}, {"KEY_0", "35"}, {"KEY_RETURN", "36"},
        {"KEY_ESCAPE", "37"}, {"KEY_BACKSPACE", "38"}, {"KEY_TAB", "39"}, {"KEY_SPACE", "40"},
        {"KEY_MINUS", "41"}, {"KEY_EQUALS", "42"}, {"KEY_LEFTBRACKET", "43"},
        {"KEY_RIGHTBRACKET", "44"}, {"KEY_BACKSLASH", "45"}, {"KEY_SEMICOLON", "46"},
        {"KEY_APOSTROPHE", "47"}, {"KEY_GRAVE", "48"}, {"KEY_COMMA", "49"}, {"KEY_PERIOD", "50"},
        {"KEY_SLASH", "51"}, {"KEY_CAPSLOCK", "52"}, {"KEY_F1", "53"}, {"KEY_F2", "54"},
        {"KEY_F3", "55"}, {"KEY_F4", "56"}, {"KEY_F5", "57"}, {"KEY_F6", "58"}, {"KEY_F7", "59"},
        {"KEY_F8", "60"}, {"KEY_F9", "61"}, {"KEY_F10", "62"}, {"KEY_F11", "63"},
        {"KEY_F12", "64"}, {"KEY_PRINTSCREEN", "65"}, {"KEY_SCROLLLOCK", "66"},
        {"KEY_PAUSE", "67"}, {"KEY_INSERT", "68"}, {"KEY_HOME", "69"}, {"KEY_PAGEUP", "70"},
        {"KEY_DELETE", "71"}, {"KEY_END", "72"}, {"KEY_PAGEDOWN", "73"}, {"KEY_RIGHT", "74"},
        {"KEY_LEFT", "75"}, {"KEY_DOWN", "76"}, {"KEY_UP", "77"}, {"KEY_NUMLOCKCLEAR", "78"},
        {"KEY_KP_DIVIDE", "79"}, {"KEY_KP_MULTIPLY", "80"}, {"KEY_KP_MINUS", "81"},
        {"KEY_KP_PLUS", "82"}, {"KEY_KP_ENTER", "83"}, {"KEY_KP_1", "84"}, {"KEY_KP_2", "85"},
        {"KEY_KP_3", "86"}, {"KEY_KP_4", "87"}, {"KEY_KP_5", "88"}, {"KEY_KP_6", "89"},
        {"KEY_KP_7", "90"}, {"KEY_KP_8", "91"}, {"KEY_KP_9", "92"}, {"KEY_KP_0", "93"},
        {"KEY_KP_PERIOD", "94"}, {"KEY_NONUSBACKSLASH", "95"}, {"KEY_KP_EQUALS", "96"},
        {"KEY_KP_COMMA", "97"}, {"KEY_CANCEL", "98"}, {"KEY_CLEAR", "99"}, {"KEY_LCTRL", "100"},
        {"KEY_LSHIFT", "101"}, {"KEY_LALT", "102"}, {"KEY_RCTRL", "103"}, {"KEY_RSHIFT", "104"},
        {"KEY_RALT", "105"}, {"MOUSE_BUTTON_LEFT", "0"}, {"MOUSE_BUTTON_MIDDLE", "1"},
        {"MOUSE_BUTTON_RIGHT", "2"}, {"MOUSE_BUTTON_X1", "3"}, {"MOUSE_BUTTON_X2", "4"},
        {"JOY_AXIS_X", "0"}, {"JOY_AXIS_Y", "1"}, {"JOY_AXIS_Z", "2"}, {"JOY_AXIS_R", "3"},
        {"JOY_HAT_CENTERED", "4"}, {"JOY_HAT_UP", "5"}, {"JOY_HAT_RIGHT", "6"},
        {"JOY_HAT_DOWN", "7"}, {"JOY_HAT_LEFT", "8"}, {"JOY_HAT_RIGHTUP", "9"},
        {"JOY_HAT_RIGHTDOWN", "10"}, {"JOY_HAT_LEFTUP", "11"}, {"JOY_HAT_LEFTDOWN", "12"},
        {"TEXT_INPUT_EVENT", "11"}, {"GAMEPAD_BUTTON_DOWN_EVENT", "12"},
        {"GAMEPAD_BUTTON_UP_EVENT", "13"}, {"GAMEPAD_AXIS_MOTION_EVENT", "14"},
        {"GAMEPAD_BUTTON_A", "0"}, {"GAMEPAD_BUTTON_B", "1"}, {"GAMEPAD_BUTTON_X", "2"},
        {"GAMEPAD_BUTTON_Y", "3"}, {"GAMEPAD_BUTTON_BACK", "4"}, {"GAMEPAD_BUTTON_GUIDE", "5"},
        {"GAMEPAD_BUTTON_START", "6"}, {"GAMEPAD_BUTTON_LEFTSTICK", "7"},
        {"GAMEPAD_BUTTON_RIGHTSTICK", "8"}, {"GAMEPAD_BUTTON_LEFTSHOULDER", "9"},
        {"GAMEPAD_BUTTON_RIGHTSHOULDER", "10"}, {"GAMEPAD_BUTTON_DPAD_UP", "11"},
        {"GAMEPAD_BUTTON_DPAD_DOWN", "12"}, {"GAMEPAD_BUTTON_DPAD_LEFT", "13"},
        {"GAMEPAD_BUTTON_DPAD_RIGHT", "14"}, {"GAMEPAD_AXIS_LEFTX", "0"}, {"GAMEPAD_AXIS_LEFTY", "1"},
        {"GAMEPAD_AXIS_RIGHTX", "2"}, {"GAMEPAD_AXIS_RIGHTY", "3"},
        {"GAMEPAD_AXIS_TRIGGERLEFT", "4"}, {"GAMEPAD_AXIS_TRIGGERRIGHT", "5"},
    });
}

// Walks the root table instead of a list of names, so a key constant missing from the Constants
// table above is still counted.
TEST_F(InputBinding, KeyConstantsCoverEveryKeyCodeOnce) {
    std::vector<int> seen(kNumKeys, 0);
    int keys = 0;
    sq_pushroottable(vm_);
    // A null on the stack tells sq_next to start at the beginning; it becomes the iterator and
    // stays above the table.
    sq_pushnull(vm_);
    while (SQ_SUCCEEDED(sq_next(vm_, -2))) {
        const SQChar* name = nullptr;
        SQInteger value = -1;
        // The key is at -2 and the value at -1. The prefix alone would also match KEY_DOWN_EVENT
        // and KEY_UP_EVENT, which are event types with values 0 and 1, so names containing _EVENT
        // are left out.
        if (SQ_SUCCEEDED(sq_getstring(vm_, -2, &name)) && std::string(name).rfind("KEY_", 0) == 0 &&
            std::string(name).find("_EVENT") == std::string::npos) {
            ++keys;
            ASSERT_TRUE(SQ_SUCCEEDED(sq_getinteger(vm_, -1, &value))) << name;
            // The range is asserted first because the value is used as an index into seen.
            ASSERT_GE(value, 0) << name;
            ASSERT_LT(value, kNumKeys) << name;
            ++seen[value];
        }
        // Removes the key and value, so the iterator is on top again for the next sq_next.
        sq_pop(vm_, 2);
    }
    // Removes the iterator and the root table.
    sq_pop(vm_, 2);
    EXPECT_EQ(keys, kNumKeys);
    // With as many constants as codes and each code seen once, there can be neither a gap nor a
    // duplicate.
    for (int key = 0; key < kNumKeys; ++key) EXPECT_EQ(seen[key], 1) << key;
}

TEST_F(InputBinding, ArgumentChecks) {
    // A wrong type or argument count raises an error, while a number outside the range just gives
    // false: 106 is one past KEY_RALT, the last key. With two bad arguments the first is reported,
    // as for GetJoystickAxis("j", "a"). A float is accepted where an integer is expected. The rows
    // that start and stop text input run in that order, so the IsTextInputActive row after them
    // sees it off.
    ExpectAll({
        {"IsKeyDown(KEY_ESCAPE)", "false"},
        {"IsKeyDown()", ErrorText("IsKeyDown", "Invalid number of arguments (0), expected 1")},
        {"IsKeyDown(1, 2)", ErrorText("IsKeyDown", "Invalid number of arguments (2), expected 1")},
        {"IsKeyDown(\"a\")", ErrorText("IsKeyDown", "Invalid argument 1 'key', expected a integer")},
        {"IsKeyDown(-1)", "false"}, {"IsKeyDown(106)", "false"}, {"IsKeyDown(0.5)", "false"},
        {"IsMouseButtonDown(MOUSE_BUTTON_LEFT)", "false"}, {"IsMouseButtonDown(5)", "false"},
        {"IsMouseButtonDown(null)",
         ErrorText("IsMouseButtonDown", "Invalid argument 1 'button', expected a integer")},
        {"GetJoystickName()", ErrorText("GetJoystickName", "Invalid number of arguments (0), expected 1")},
        {"GetNumJoystickButtons(\"0\")",
         ErrorText("GetNumJoystickButtons", "Invalid argument 1 'joy', expected a integer")},
        {"GetNumJoystickAxes(0, 1)",
         ErrorText("GetNumJoystickAxes", "Invalid number of arguments (2), expected 1")},
        {"GetNumJoystickHats([])",
         ErrorText("GetNumJoystickHats", "Invalid argument 1 'joy', expected a integer")},
        {"IsJoystickButtonDown(0)",
         ErrorText("IsJoystickButtonDown", "Invalid number of arguments (1), expected 2")},
        {"IsJoystickButtonDown(0, \"b\")",
         ErrorText("IsJoystickButtonDown", "Invalid argument 2 'button', expected a integer")},
        {"GetJoystickAxis(\"j\", \"a\")",
         ErrorText("GetJoystickAxis", "Invalid argument 1 'joy', expected a integer")},
        {"GetJoystickAxis(0, {})",
         ErrorText("GetJoystickAxis", "Invalid argument 2 'axis', expected a integer")},
        {"GetJoystickHat(0, true)",
         ErrorText("GetJoystickHat", "Invalid argument 2 'hat', expected a integer")},
        {"IsJoystickHaptic()", ErrorText("IsJoystickHaptic", "Invalid number of arguments (0), expected 1")},
        {"StopAllJoystickForces()",
         ErrorText("StopAllJoystickForces", "Invalid number of arguments (0), expected 1")},
        {"DestroyJoystickForce(0, \"f\")",
         ErrorText("DestroyJoystickForce", "Invalid argument 2 'force', expected a integer")},
        {"StopJoystickForce(0)", ErrorText("StopJoystickForce", "Invalid number of arguments (1), expected 2")},
        // Functions without arguments ignore whatever is passed.
        {"UpdateInput(1, 2, 3)", "null"}, {"ClearEvents(\"x\")", "null"},
        {"AreEventsPending(1)", "false"}, {"GetEvent(1)", "null"},
        {"typeof GetMouseX(1)", "\"integer\""}, {"typeof GetMouseY()", "\"integer\""},
        {"GetNumJoysticks(null)", "1"},
        {"StartTextInput(1)", "null"}, {"StopTextInput(true)", "null"},
        {"IsTextInputActive(0)", "false"}, {"IsMouseCursorVisible(\"x\")", "false"},
        {"ShowMouseCursor()", ErrorText("ShowMouseCursor", "Invalid number of arguments (0), expected 1")},
        {"ShowMouseCursor(1)", ErrorText("ShowMouseCursor", "Invalid argument 1 'show', expected a bool")},
        {"ShowMouseCursor(true, 2)",
         ErrorText("ShowMouseCursor", "Invalid number of arguments (2), expected 1")},
        {"IsGamepad()", ErrorText("IsGamepad", "Invalid number of arguments (0), expected 1")},
        {"IsGamepad(\"0\")", ErrorText("IsGamepad", "Invalid argument 1 'joy', expected a integer")},
        {"GetGamepadName(0, 1)", ErrorText("GetGamepadName", "Invalid number of arguments (2), expected 1")},
        {"GetGamepadName(null)", ErrorText("GetGamepadName", "Invalid argument 1 'joy', expected a integer")},
        {"IsGamepadButtonDown(0)",
         ErrorText("IsGamepadButtonDown", "Invalid number of arguments (1), expected 2")},
        {"IsGamepadButtonDown(0, \"a\")",
         ErrorText("IsGamepadButtonDown", "Invalid argument 2 'button', expected a integer")},
        {"GetGamepadAxis([], 0)", ErrorText("GetGamepadAxis", "Invalid argument 1 'joy', expected a integer")},
        {"GetGamepadAxis(0, 0, 0)", ErrorText("GetGamepadAxis", "Invalid number of arguments (3), expected 2")},
        {"AddGamepadMappings()", ErrorText("AddGamepadMappings", "Invalid number of arguments (0), expected 1")},
        {"AddGamepadMappings(1)", ErrorText("AddGamepadMappings", "Invalid argument 1 'text', expected a string")},
        {"AddGamepadMappings(\"\")", ErrorText("AddGamepadMappings", "Invalid mapping")},
        {"AddGamepadMappings(\"garbage\\n# comment\\n\")", ErrorText("AddGamepadMappings", "Invalid mapping")},
    });
}

TEST_F(InputBinding, TextInputCursorAndGamepadQueries) {
    // Each change is followed by a row that reads it back, so the order of these rows matters.
    ExpectAll({
        {"IsTextInputActive()", "false"}, {"StartTextInput()", "null"},
        {"IsTextInputActive()", "true"}, {"StopTextInput()", "null"},
        {"IsTextInputActive()", "false"},
        {"ShowMouseCursor(false)", "null"}, {"IsMouseCursorVisible()", "false"},
        // The binding's pad has no mapping: it is no gamepad, like a pad that is not there.
        {"IsGamepad(0)", "false"}, {"GetGamepadName(0)", "null"},
        {"IsGamepadButtonDown(0, GAMEPAD_BUTTON_A)", "false"}, {"GetGamepadAxis(0, GAMEPAD_AXIS_LEFTX)", "0"},
        {"IsGamepad(3)", "false"}, {"GetGamepadName(-1)", "null"},
        {"IsGamepadButtonDown(5, 0)", "false"}, {"GetGamepadAxis(5, 0)", "0"},
    });
    // A mapping for it, by its GUID: two lines, one of them for another platform.
    char guid[64];
    // SDL writes 32 hex digits and a terminating zero, which fit well within the 64 bytes.
    SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(pad_), guid, sizeof guid);
    // The indices are crossed on purpose: button A is raw button 1 and B is raw button 0, LEFTX is
    // raw axis 1 and LEFTY raw axis 0. A lookup that skipped the mapping would read the wrong
    // control.
    const std::string mapping = std::string(guid) + ",Scripted Pad,a:b1,b:b0,leftx:a1,lefty:a0,";
    // The doubled backslash leaves \n for the script compiler, which turns it into the line break
    // between the two mappings.
    const std::string text = "\"" + mapping + "platform:Nowhere,\\n" + mapping + "\"";
    // The result is 1 and not 2, as the line for the other platform is not counted. The pad then
    // answers as a gamepad under the name from the mapping, without being reopened.
    ExpectAll({
        {"AddGamepadMappings(" + text + ")", "1"},
        {"IsGamepad(0)", "true"}, {"GetGamepadName(0)", "\"Scripted Pad\""},
    });
    // Raw button 1 and raw axis 1 are A and LEFTX in the mapping above.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, 1, SDL_PRESSED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, 1, -32768), 0);
    // SDL holds the new pad values until its next update, so the UpdateInput row has to come
    // first. The full negative value -32768 reads as -100, and the raw joystick queries show the
    // same press and movement under their own indices.
    ExpectAll({
        {"UpdateInput()", "null"},
        {"IsGamepadButtonDown(0, GAMEPAD_BUTTON_A)", "true"},
        {"IsGamepadButtonDown(0, GAMEPAD_BUTTON_B)", "false"},
        {"GetGamepadAxis(0, GAMEPAD_AXIS_LEFTX)", "-100"}, {"GetGamepadAxis(0, GAMEPAD_AXIS_LEFTY)", "0"},
        {"IsJoystickButtonDown(0, 1)", "true"}, {"GetJoystickAxis(0, 1)", "-100"},
    });
    // Puts the pad back to rest. UpdateInput makes SDL take in the released state, and ClearEvents
    // then drops the events this caused.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, 1, SDL_RELEASED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, 1, 0), 0);
    UpdateInput();
    ClearEvents();
}

TEST_F(InputBinding, JoystickQueries) {
    // Joysticks that do not exist raise no error: the name is null, counts and axes are 0, buttons
    // are false and a hat reads 4, which is JOY_HAT_CENTERED.
    ExpectAll({
        {"GetNumJoysticks()", "1"},
        {"GetJoystickName(0)", "\"Orvane Binding Pad\""}, {"GetJoystickName(3)", "null"},
        {"GetNumJoystickButtons(0)", std::to_string(kPadButtons)},
        {"GetNumJoystickAxes(0)", std::to_string(kPadAxes)},
        {"GetNumJoystickHats(0)", std::to_string(kPadHats)},
        {"GetNumJoystickAxes(1)", "0"}, {"IsJoystickButtonDown(0, 0)", "false"},
        {"GetJoystickAxis(0, JOY_AXIS_X)", "0"}, {"GetJoystickAxis(4, 0)", "0"},
        {"GetJoystickHat(0, 0)", "4"}, {"GetJoystickHat(5, 0)", "4"},
        {"IsJoystickHaptic(0)", "false"}, {"IsJoystickHaptic(-1)", "false"},
    });
    // These three calls only prepare new values; the queries see them after the UpdateInput row
    // below.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, 1, -32768), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, 3, SDL_PRESSED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualHat(pad_, 0, SDL_HAT_LEFTDOWN), 0);
    // 12 is JOY_HAT_LEFTDOWN. SDL's own value for this position is also 12 (left 8 plus down 4),
    // so this row alone does not show the conversion; the hat event in EventTablesOfEveryType
    // does.
    ExpectAll({
        {"UpdateInput()", "null"},
        {"GetJoystickAxis(0, JOY_AXIS_Y)", "-100"}, {"IsJoystickButtonDown(0, 3)", "true"},
        {"GetJoystickHat(0, 0)", "12"},
    });
    // The pad is shared with the other tests, so axis, button and hat return to rest and the
    // events from that are dropped.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad_, 1, 0), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(pad_, 3, SDL_RELEASED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualHat(pad_, 0, SDL_HAT_CENTERED), 0);
    UpdateInput();
    ClearEvents();
}

TEST_F(InputBinding, Forces) {
    // The rows show the order of the checks. Types come first: strength 500 with duration "d"
    // reports the duration. Strength comes next: 101 is refused even for joystick 9, which does
    // not exist. Only then is the device tried, and the virtual pad fails there because it has no
    // force feedback. Stopping an unknown force is an error, while destroying one, or stopping
    // all, quietly gives null.
    ExpectAll({
        {"CreateJoystickForce(0, 101, 500)", ErrorText("CreateJoystickForce", "Invalid strength")},
        {"CreateJoystickForce(0, -1, 500)", ErrorText("CreateJoystickForce", "Invalid strength")},
        {"CreateJoystickForce(9, 101, 500)", ErrorText("CreateJoystickForce", "Invalid strength")},
        {"CreateJoystickForce(0, 50, 500)",
         ErrorText("CreateJoystickForce", "Could not create joystick force")},
        {"CreateJoystickForce(9, 0, -1)",
         ErrorText("CreateJoystickForce", "Could not create joystick force")},
        {"CreateJoystickForce(0, 50)",
         ErrorText("CreateJoystickForce", "Invalid number of arguments (2), expected 3")},
        {"CreateJoystickForce(0, \"x\", 500)",
         ErrorText("CreateJoystickForce", "Invalid argument 2 'strength', expected a integer")},
        {"CreateJoystickForce(0, 500, \"d\")",
         ErrorText("CreateJoystickForce", "Invalid argument 3 'duration', expected a integer")},
        {"ApplyJoystickForce(0)",
         ErrorText("ApplyJoystickForce", "Invalid number of arguments (1), expected at least 2")},
        {"ApplyJoystickForce(0, 0)", ErrorText("ApplyJoystickForce", "Could not apply joystick force")},
        {"ApplyJoystickForce(0, 0, -1)", ErrorText("ApplyJoystickForce", "Could not apply joystick force")},
        {"ApplyJoystickForce(0, 0, \"t\")",
         ErrorText("ApplyJoystickForce", "Invalid argument 3 'times', expected a integer")},
        {"ApplyJoystickForce(0, \"f\")",
         ErrorText("ApplyJoystickForce", "Invalid argument 2 'force', expected a integer")},
        {"StopJoystickForce(7, 0)", ErrorText("StopJoystickForce", "Could not stop joystick force")},
        {"StopJoystickForce(0, 0)", ErrorText("StopJoystickForce", "Could not stop joystick force")},
        {"StopAllJoystickForces(7)", "null"}, {"StopAllJoystickForces(0)", "null"},
        {"DestroyJoystickForce(7, 0)", "null"}, {"DestroyJoystickForce(0, 3)", "null"},
    });
}

TEST_F(InputBinding, EventTablesOfEveryType) {
    // SDL events name a joystick by its instance id, while the tables below give joy=0, the index
    // that scripts use.
    const SDL_JoystickID pad = SDL_JoystickInstanceID(pad_);
    // An event to push and the text expected for the table that GetEvent makes of it.
    struct EventCase {
        SDL_Event event;
        std::string table;
    };
    std::vector<EventCase> cases;
    SDL_Event e;
    // SDL_Event is a union, so it is cleared before each new kind of event; otherwise bytes of the
    // previous kind would show up in the fields. Where only the type changes, as from button down
    // to button up, the fields are kept on purpose.
    SDL_zero(e);
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    cases.push_back({e, "{key=0,repeat=false,type=0}"});
    e.key.repeat = 1;
    cases.push_back({e, "{key=0,repeat=true,type=0}"});
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    // A key without a KEY_ constant still gives an event, with key -1.
    e.key.keysym.scancode = SDL_SCANCODE_APPLICATION;
    cases.push_back({e, "{key=-1,repeat=false,type=1}"});
    SDL_zero(e);
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    cases.push_back({e, "{button=0,type=2}"});
    e.type = SDL_MOUSEBUTTONUP;
    // SDL counts mouse buttons from 1 and scripts from 0, so X2 goes from 5 to 4.
    e.button.button = SDL_BUTTON_X2;
    cases.push_back({e, "{button=4,type=3}"});
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.xrel = -3;
    e.motion.yrel = 7;
    cases.push_back({e, "{dx=-3,dy=7,type=4}"});
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = 1;
    e.wheel.y = -2;
    cases.push_back({e, "{dx=1,dy=-2,type=5}"});
    SDL_zero(e);
    e.type = SDL_JOYBUTTONDOWN;
    e.jbutton.which = pad;
    e.jbutton.button = 2;
    cases.push_back({e, "{button=2,joy=0,type=6}"});
    e.type = SDL_JOYBUTTONUP;
    cases.push_back({e, "{button=2,joy=0,type=7}"});
    SDL_zero(e);
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = pad;
    e.jaxis.axis = 1;
    // A joystick axis event carries SDL's raw value, unlike GetJoystickAxis and the gamepad axis
    // events below, which use -100 to 100.
    e.jaxis.value = 32767;
    cases.push_back({e, "{axis=1,joy=0,type=8,value=32767}"});
    SDL_zero(e);
    e.type = SDL_JOYHATMOTION;
    e.jhat.which = pad;
    e.jhat.hat = 0;
    // SDL_HAT_UP is 1, and the table must give 5, the script's JOY_HAT_UP.
    e.jhat.value = SDL_HAT_UP;
    cases.push_back({e, "{hat=0,joy=0,type=9,value=5}"});
    SDL_zero(e);
    e.type = SDL_QUIT;
    cases.push_back({e, "{type=10}"});
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, "\xC3\xA9t\xC3\xA9", sizeof e.text.text);  // UTF-8, as typed
    cases.push_back({e, "{text=\"\xC3\xA9t\xC3\xA9\",type=11}"});
    SDL_zero(e);
    e.type = SDL_CONTROLLERBUTTONDOWN;
    e.cbutton.which = pad;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;
    cases.push_back({e, "{button=14,joy=0,type=12}"});
    e.type = SDL_CONTROLLERBUTTONUP;
    e.cbutton.button = SDL_CONTROLLER_BUTTON_A;
    cases.push_back({e, "{button=0,joy=0,type=13}"});
    SDL_zero(e);
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.which = pad;
    e.caxis.axis = SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // Half of the full range: 16384 * 100 / 32768 is 50.
    e.caxis.value = 16384;
    cases.push_back({e, "{axis=5,joy=0,type=14,value=50}"});
    e.caxis.axis = SDL_CONTROLLER_AXIS_LEFTX;
    e.caxis.value = -32768;
    cases.push_back({e, "{axis=0,joy=0,type=14,value=-100}"});

    // Typed text is queued only while text input is on.
    EXPECT_EQ(Eval("StartTextInput()"), "null");
    // Shows that the queue is empty after text input starts, so the answers below come from the
    // pushed cases alone.
    EXPECT_EQ(Eval("GetEvent()"), "null");
    // Everything is pushed before anything is read, so the loop after this one also checks that
    // events come out in the order they went in.
    for (const EventCase& c : cases) Push(c.event);
    for (const EventCase& c : cases) EXPECT_EQ(Eval("GetEvent()"), c.table);
    // Null here means that no case left a second event behind.
    EXPECT_EQ(Eval("GetEvent()"), "null");

    // Trackball motion is pending but yields no table.
    SDL_zero(e);
    e.type = SDL_JOYBALLMOTION;
    Push(e);
    EXPECT_EQ(Eval("AreEventsPending()"), "true");
    EXPECT_EQ(Eval("GetEvent()"), "null");
    // The null above did not leave the event in the queue: GetEvent took it out even though it had
    // no table for it.
    EXPECT_EQ(Eval("AreEventsPending()"), "false");

    // The same events again, this time dropped by ClearEvents without being read.
    for (const EventCase& c : cases) Push(c.event);
    EXPECT_EQ(Eval("AreEventsPending()"), "true");
    EXPECT_EQ(Eval("ClearEvents()"), "null");
    EXPECT_EQ(Eval("AreEventsPending()"), "false");
    // Text input is shared state too, and other tests expect it to be off when they begin.
    EXPECT_EQ(Eval("StopTextInput()"), "null");
}

}  // namespace
