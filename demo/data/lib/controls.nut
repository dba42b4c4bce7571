// Keyboard, gamepad and joystick, read once per frame.
//
// Held keys are polled with IsKeyDown; single presses (fire, restart, quit) come from the
// event queue so that none is missed between two frames. A held key also sends repeats
// (event.repeat is true): they count only for Backspace, which keeps erasing while held as it
// does in any text field. While the player types a name, the text comes as TEXT_INPUT_EVENT.
//
// A gamepad (a joystick SDL knows the layout of; data/gamepads.txt may add mappings for odd
// pads) steers with its left stick or d-pad, fires with A and starts again with START or A.
// Otherwise the first joystick, if any, steers with its X axis (-100 .. 99) or its hat and
// fires with any button. If the pad has force feedback, a hit makes it rumble.

GamepadMappings <- "/data/gamepads.txt";

// Adds the game's own gamepad mappings, if it ships any.
function AddShippedGamepadMappings() {
    if (!DoesFileExist(GamepadMappings))
        return;
    try {
        local file = File.Open(GamepadMappings);
        file.seek(0, Stream.END);
        local size = file.tell();
        file.seek(0);
        print("gamepad mappings added: " + AddGamepadMappings(file.readString(size)));
        file.close();
    } catch (error) {
        print("gamepad mappings not added: " + error);
    }
}

class Controls {
    left = false;
    right = false;
    fire = false;       // fire held (keyboard, gamepad or joystick)
    firePressed = false; // fire pressed since the last frame
    restart = false;    // Return (or START) pressed: a new game, or the name typed is done
    quit = false;
    typed = "";         // text typed since the last frame, while text input is on
    erase = 0;          // Backspace presses and repeats since the last frame
    pad = null;         // the joystick number of the first gamepad, or null
    stick = null;       // the joystick used without a gamepad layout, or null
    rumble = null;      // force effect id of that pad or joystick, or null

    constructor() {
        AddShippedGamepadMappings();
        for (local joy = 0; joy < GetNumJoysticks() && pad == null; joy++)
            if (IsGamepad(joy))
                pad = joy;
        if (pad != null)
            print("gamepad " + pad + ": " + GetGamepadName(pad));
        else if (GetNumJoysticks() > 0) {
            stick = 0;
            print("joystick 0: " + GetJoystickName(0) + ", " + GetNumJoystickAxes(0) + " axes, " +
                  GetNumJoystickButtons(0) + " buttons");
        }
        local rumbler = pad != null ? pad : stick;   // a gamepad is a joystick too
        if (rumbler != null && IsJoystickHaptic(rumbler))
            rumble = CreateJoystickForce(rumbler, 60, 250);   // 60 % for 250 ms
    }

    // Pumps the input queue and takes this frame's events and state.
    function update() {
        firePressed = false;
        restart = false;
        typed = "";
        erase = 0;
        UpdateInput();
        local event;
        while ((event = GetEvent()) != null) {
            switch (event.type) {
            case APP_QUIT_EVENT:          // the window's close button
                quit = true;
                break;
            case KEY_DOWN_EVENT:
                if (event.key == KEY_BACKSPACE)
                    erase++;
                else if (!event.repeat)
                    pressed(event.key);
                break;
            case TEXT_INPUT_EVENT:
                typed += event.text;      // UTF-8, as the keyboard layout made it
                break;
            case GAMEPAD_BUTTON_DOWN_EVENT:
                if (event.button == GAMEPAD_BUTTON_A)
                    firePressed = true;
                if (event.button == GAMEPAD_BUTTON_A || event.button == GAMEPAD_BUTTON_START)
                    restart = true;
                break;
            case JOY_BUTTON_DOWN_EVENT:   // a gamepad sends these too: only the plain stick counts
                if (event.joy == stick) {
                    firePressed = true;
                    restart = true;
                }
                break;
            }
        }
        left = IsKeyDown(KEY_LEFT) || IsKeyDown(KEY_A);
        right = IsKeyDown(KEY_RIGHT) || IsKeyDown(KEY_D);
        fire = IsKeyDown(KEY_SPACE);
        if (pad != null) {
            local x = GetGamepadAxis(pad, GAMEPAD_AXIS_LEFTX);
            left = left || x < -30 || IsGamepadButtonDown(pad, GAMEPAD_BUTTON_DPAD_LEFT);
            right = right || x > 30 || IsGamepadButtonDown(pad, GAMEPAD_BUTTON_DPAD_RIGHT);
            fire = fire || IsGamepadButtonDown(pad, GAMEPAD_BUTTON_A);
        } else if (stick != null) {
            local axis = GetJoystickAxis(stick, JOY_AXIS_X);
            local hat = GetNumJoystickHats(stick) > 0 ? GetJoystickHat(stick, 0) : JOY_HAT_CENTERED;
            left = left || axis < -30 || hat == JOY_HAT_LEFT || hat == JOY_HAT_LEFTUP || hat == JOY_HAT_LEFTDOWN;
            right = right || axis > 30 || hat == JOY_HAT_RIGHT || hat == JOY_HAT_RIGHTUP || hat == JOY_HAT_RIGHTDOWN;
            fire = fire || (GetNumJoystickButtons(stick) > 0 && IsJoystickButtonDown(stick, 0));
        }
    }

    // A key pressed (not a repeat of a held one).
    function pressed(key) {
        if (key == KEY_ESCAPE) quit = true;
        else if (key == KEY_SPACE) firePressed = true;
        else if (key == KEY_RETURN) restart = true;
    }

    function shake() {
        if (rumble != null)
            ApplyJoystickForce(pad != null ? pad : stick, rumble);
    }
}

// The attract mode: steers the ship under the lowest enemy, aiming where that enemy will be
// when a bullet fired now reaches it, and fires when close to on target. Replaces what the
// keyboard and joystick said for moving and firing.
function AutoPilot(controls, game) {
    local target = null;
    foreach (enemy in game.enemies)
        if (target == null || enemy.y > target.y)
            target = enemy;
    local shipCentre = game.player.x + 16;
    local aim = ScreenWidth / 2;
    if (target != null) {
        local frames = (game.player.y - target.y) / (9 + target.speed);   // bullet flight
        aim = target.positionAfter(frames.tointeger()) + 16;
    }
    controls.left = aim < shipCentre - 3;
    controls.right = aim > shipCentre + 3;
    controls.fire = target != null && abs(aim - shipCentre) < 12;
    controls.firePressed = false;
    if (game.over)
        controls.restart = true;   // and start again
}
