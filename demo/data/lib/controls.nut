// Keyboard and joystick, read once per frame.
//
// Held keys are polled with IsKeyDown; single presses (fire, restart, quit) come from the
// event queue so that none is missed between two frames. The first joystick, if any, steers
// with its X axis (-100 .. 99) or its hat and fires with any button; if it has force
// feedback, a hit makes it rumble.

class Controls {
    left = false;
    right = false;
    fire = false;       // fire held (keyboard or joystick)
    firePressed = false; // fire pressed since the last frame
    restart = false;
    quit = false;
    rumble = null;      // force effect id of the first joystick, or null

    constructor() {
        if (GetNumJoysticks() > 0) {
            print("joystick 0: " + GetJoystickName(0) + ", " + GetNumJoystickAxes(0) + " axes, " +
                  GetNumJoystickButtons(0) + " buttons");
            if (IsJoystickHaptic(0))
                rumble = CreateJoystickForce(0, 60, 250);   // 60 % for 250 ms
        }
    }

    // Pumps the input queue and takes this frame's events and state.
    function update() {
        firePressed = false;
        restart = false;
        UpdateInput();
        local event;
        while ((event = GetEvent()) != null) {
            switch (event.type) {
            case APP_QUIT_EVENT:          // the window's close button
                quit = true;
                break;
            case KEY_DOWN_EVENT:
                if (event.key == KEY_ESCAPE) quit = true;
                else if (event.key == KEY_SPACE) firePressed = true;
                else if (event.key == KEY_RETURN) restart = true;
                break;
            case JOY_BUTTON_DOWN_EVENT:
                firePressed = true;
                restart = true;
                break;
            }
        }
        left = IsKeyDown(KEY_LEFT) || IsKeyDown(KEY_A);
        right = IsKeyDown(KEY_RIGHT) || IsKeyDown(KEY_D);
        fire = IsKeyDown(KEY_SPACE);
        if (GetNumJoysticks() > 0) {
            local axis = GetJoystickAxis(0, JOY_AXIS_X);
            local hat = GetNumJoystickHats(0) > 0 ? GetJoystickHat(0, 0) : JOY_HAT_CENTERED;
            left = left || axis < -30 || hat == JOY_HAT_LEFT || hat == JOY_HAT_LEFTUP || hat == JOY_HAT_LEFTDOWN;
            right = right || axis > 30 || hat == JOY_HAT_RIGHT || hat == JOY_HAT_RIGHTUP || hat == JOY_HAT_RIGHTDOWN;
            fire = fire || (GetNumJoystickButtons(0) > 0 && IsJoystickButtonDown(0, 0));
        }
    }

    function shake() {
        if (rumble != null)
            ApplyJoystickForce(0, rumble);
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
