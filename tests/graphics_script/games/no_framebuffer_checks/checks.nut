// A driver without framebuffer objects (Mesa told to offer OpenGL 2.1 without them, env.txt):
// render targets and frame sizes are refused, everything else draws as ever.

function main() {
    OpenWindow(320, 240, false);
    local t = Texture(Canvas(8, 8));
    local unsupported = "Render targets are not supported";
    expectError("SetRenderTarget", @() SetRenderTarget(t), "SetRenderTarget", unsupported);
    expect("no target", GetRenderTarget(), null);
    SetRenderTarget(null);  // the frame is always there
    expectError("SetFrameSize", @() SetFrameSize(160, 120), "SetFrameSize", unsupported);
    expect("window pixels", GetFrameWidth() + "x" + GetFrameHeight(), "320x240");
    SetFrameSize(0, 0);
    // Argument checks come before the driver's.
    expectError("type first", @() SetRenderTarget(5), "SetRenderTarget",
                "Invalid argument 1 'texture', expected a Texture instance");
    expectError("size first", @() SetFrameSize(0, 5), "SetFrameSize", "Invalid width");
    // The rest works.
    ShowFrame();
    Translate(10, 0);
    SetBlendMode(BLEND_ADD);
    DrawPoint(0, 0, CreateColor(0, 100, 0));
    DrawPoint(0, 0, CreateColor(0, 100, 0));
    SetBlendMode(BLEND_ALPHA);
    ResetTransform();
    expect("drawn", CloneFrame(Rect(10, 0, 1, 1)).getPixel(0, 0), CreateColor(0, 200, 0));
    ClearRenderTarget(BLUE);
    expect("cleared", CloneFrame(Rect(0, 0, 1, 1)).getPixel(0, 0), BLUE);
    ShowFrame();
    finish();
}
