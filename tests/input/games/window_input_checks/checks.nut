// Text input, the cursor and gamepads as a game sees them in the engine, with its window.

function defaults(when) {
    // SDL starts text input with its video; the engine leaves it off until a game asks.
    expect("text input off " + when, IsTextInputActive(), false);
    expect("cursor hidden " + when, IsMouseCursorVisible(), false);
}

function textInput() {
    StartTextInput();
    expect("text input on", IsTextInputActive(), true);
    StartTextInput();
    expect("text input on twice", IsTextInputActive(), true);
    StopTextInput();
    expect("text input off again", IsTextInputActive(), false);
    expect("start returns nothing", StartTextInput(), null);
    expect("stop returns nothing", StopTextInput(), null);
}

function cursor() {
    foreach (show in [true, true, false, true, false]) {
        ShowMouseCursor(show);
        expect("cursor " + show, IsMouseCursorVisible(), show);
    }
    expectError("cursor no argument", @() ShowMouseCursor(), "ShowMouseCursor",
                "Invalid number of arguments (0), expected 1");
    expectError("cursor not a bool", @() ShowMouseCursor(1), "ShowMouseCursor",
                "Invalid argument 1 'show', expected a bool");
    expect("cursor unchanged by errors", IsMouseCursorVisible(), false);
}

function gamepads() {
    local missing = GetNumJoysticks();
    expect("no gamepad", IsGamepad(missing), false);
    expect("no gamepad name", GetGamepadName(missing), null);
    expect("no gamepad button", IsGamepadButtonDown(missing, GAMEPAD_BUTTON_A), false);
    expect("no gamepad axis", GetGamepadAxis(missing, GAMEPAD_AXIS_TRIGGERLEFT), 0);
    local mapping = "03000000fe1200000100000000000000,Shipped Pad,a:b0,b:b1,leftx:a0,lefty:a1,";
    expect("a shipped mapping", AddGamepadMappings(mapping), 1);
    expect("mappings with comments", AddGamepadMappings("# pads\n" + mapping + "\n\n" +
           "03000000fe1200000200000000000000,Second Pad,a:b1,b:b0,\n"), 2);
    expectError("a bad mapping", @() AddGamepadMappings("not a mapping"), "AddGamepadMappings",
                "Invalid mapping");
    expectError("only another platform", @() AddGamepadMappings(mapping + "platform:Nowhere,"),
                "AddGamepadMappings", "Invalid mapping");
    expect("layout", GAMEPAD_BUTTON_DPAD_RIGHT + " " + GAMEPAD_AXIS_TRIGGERRIGHT + " " +
           GAMEPAD_AXIS_MOTION_EVENT, "14 5 14");
}

function main() {
    defaults("before the window");
    OpenWindow(320, 240, false);
    defaults("with the window");
    textInput();
    cursor();
    gamepads();
    // What a frame loop takes in: no typed text while nobody asked for it.
    UpdateInput();
    local event, texts = 0;
    while ((event = GetEvent()) != null)
        if (event.type == TEXT_INPUT_EVENT) texts++;
    expect("no text events", texts, 0);
    finish();
}
