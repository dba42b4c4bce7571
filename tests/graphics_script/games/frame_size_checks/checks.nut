// SetFrameSize, GetFrameWidth, GetFrameHeight, SetVSync and GetVSync: their checks, and the
// frame a game draws in with a logical size (the screen it reaches is checked natively, by
// graphics_frame_size_test).

function errors() {
    local cases = [
        ["count", @() SetFrameSize(320), "SetFrameSize", "Invalid number of arguments (1), expected 2"],
        ["width type", @() SetFrameSize("320", 240), "SetFrameSize", "Invalid argument 1 'width', expected a integer"],
        ["height type", @() SetFrameSize(320, null), "SetFrameSize", "Invalid argument 2 'height', expected a integer"],
        ["width 0", @() SetFrameSize(0, 240), "SetFrameSize", "Invalid width"],
        ["height 0", @() SetFrameSize(320, 0), "SetFrameSize", "Invalid height"],
        ["negative", @() SetFrameSize(-1, -1), "SetFrameSize", "Invalid width"],
        ["negative height", @() SetFrameSize(5, -3), "SetFrameSize", "Invalid height"],
        ["beyond OpenGL", @() SetFrameSize(1000000, 10), "SetFrameSize", "Could not set frame size"],
        ["beyond OpenGL down", @() SetFrameSize(10, INT_MAX), "SetFrameSize", "Could not set frame size"],
        ["SetVSync count", @() SetVSync(), "SetVSync", "Invalid number of arguments (0), expected 1"],
        ["SetVSync type", @() SetVSync(1), "SetVSync", "Invalid argument 1 'on', expected a bool"],
    ];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
    expect("failed calls keep window pixels", GetFrameWidth() + "x" + GetFrameHeight(), "640x480");
}

function logicalFrame() {
    expect("window pixels", GetFrameWidth() + "x" + GetFrameHeight(), "640x480");
    SetFrameScissor(Rect(5, 5, 10, 10));
    SetFrameSize(320, 240);
    expect("frame size", GetFrameWidth() + "x" + GetFrameHeight(), "320x240");
    expect("window unchanged", GetWindowWidth() + "x" + GetWindowHeight(), "640x480");
    local box = GetFrameScissor();
    expect("scissor: the whole frame", box.x + " " + box.y + " " + box.width + " " + box.height, "0 0 320 240");
    local f = CloneFrame();
    expect("CloneFrame: the frame", f.width + "x" + f.height, "320x240");
    expect("starts black", f.getPixel(0, 0) + " " + f.getPixel(319, 239), BLACK + " " + BLACK);
    DrawRect(Rect(310, 230, 10, 10), RED);
    DrawPoint(320, 0, WHITE);  // outside the frame
    f = CloneFrame(Rect(309, 229, 11, 11));
    expect("drawn in frame pixels", f.getPixel(1, 1) + " " + f.getPixel(10, 10) + " " + f.getPixel(0, 0),
           RED + " " + RED + " " + BLACK);
    expectError("sections inside the frame", @() CloneFrame(Rect(310, 0, 11, 1)), "CloneFrame", "Could not clone frame");
    SetFrameSize(320, 240);  // the same size: the frame stays as it is
    expect("same size keeps the frame", CloneFrame(Rect(315, 235, 1, 1)).getPixel(0, 0), RED);
    ShowFrame();
    expect("ShowFrame clears it", CloneFrame(Rect(315, 235, 1, 1)).getPixel(0, 0), BLACK);
    // A render target stays set across a new size, and gets the new frame's pixels.
    local target = Texture(Canvas(50, 40));
    SetRenderTarget(target);
    SetFrameSize(160, 120);
    expect("target kept", GetRenderTarget() != null, true);
    expect("target scissor kept", GetFrameScissor().width, 50);
    DrawPoint(49, 39, GREEN);
    SetRenderTarget(null);
    expect("drawn into the target", target.createCanvas().getPixel(49, 39), GREEN);
    expect("new frame size", GetFrameWidth() + " " + CloneFrame().width + " " + GetFrameScissor().width, "160 160 160");
    SetFrameSize(0, 0);
    expect("back to window pixels", GetFrameWidth() + "x" + GetFrameHeight() + " " + CloneFrame().width, "640x480 640");
    box = GetFrameScissor();
    expect("scissor: the whole window", box.width + "x" + box.height, "640x480");
    SetFrameSize(0, 0);  // again: nothing to do
    expect("still window pixels", GetFrameWidth(), 640);
}

function vsync() {
    local accepted = SetVSync(true);
    expect("SetVSync answers a bool", typeof accepted, "bool");
    expect("GetVSync answers a bool", typeof GetVSync(), "bool");
    if (accepted) expect("on when accepted", GetVSync(), true);
    accepted = SetVSync(false);
    if (accepted) expect("off when accepted", GetVSync(), false);
    ShowFrame();  // with whatever the driver does
}

function main() {
    OpenWindow(640, 480, false);
    errors();
    logicalFrame();
    vsync();
    // The game ends with a frame size, a render target whose only instance is gone, a saved
    // transform and a blend mode set: the engine still ends cleanly.
    SetFrameSize(320, 240);
    SetRenderTarget(Texture(Canvas(16, 16)));
    PushTransform();
    Rotate(45);
    SetBlendMode(BLEND_ADD);
    DrawPoint(3, 3, RED);
    finish();
}
