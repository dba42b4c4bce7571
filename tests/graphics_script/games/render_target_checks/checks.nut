// SetRenderTarget, GetRenderTarget and ClearRenderTarget: their checks, drawing into a texture
// and reading it back, a target drawn into the frame, the refusals while a target is set, and
// a target whose every other instance is gone.

function sameCanvas(a, b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (local i = 0; i < a.width * a.height; i++)
        if (a.getPixelByIndex(i) != b.getPixelByIndex(i)) return false;
    return true;
}

function errors() {
    local t = Texture(Canvas(4, 4));
    local cases = [
        ["count", @() SetRenderTarget(), "SetRenderTarget", "Invalid number of arguments (0), expected 1"],
        ["count 2", @() SetRenderTarget(t, t), "SetRenderTarget", "Invalid number of arguments (2), expected 1"],
        ["integer", @() SetRenderTarget(5), "SetRenderTarget", "Invalid argument 1 'texture', expected a Texture instance"],
        ["canvas", @() SetRenderTarget(Canvas(2, 2)), "SetRenderTarget", "Invalid argument 1 'texture', expected a Texture instance"],
        ["Texture without constructor", @() SetRenderTarget(Texture.instance()), "SetRenderTarget",
         "Invalid argument 1 'texture', expected a Texture instance"],
        ["clear colour", @() ClearRenderTarget("red"), "ClearRenderTarget", "Invalid argument 1 'color', expected a integer"],
    ];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
    expect("no target yet", GetRenderTarget(), null);
}

function drawing() {
    ShowFrame();
    local start = Canvas(30, 20);
    start.fill(CreateColor(20, 40, 60));
    local target = Texture(start);
    SetRenderTarget(target);
    expect("the target", GetRenderTarget().tostring(), target.tostring());
    expect("a Texture", typeof GetRenderTarget(), "Texture");
    expect("scissor of the target", GetFrameScissor().width + "x" + GetFrameScissor().height, "30x20");
    DrawRect(Rect(2, 3, 4, 5), RED);
    DrawPoint(29, 19, GREEN);
    DrawPoint(30, 0, WHITE);  // outside the image: nothing
    expect("the frame is still black", CloneFrame(Rect(0, 0, 10, 10)).getPixel(3, 4), BLACK);
    SetRenderTarget(target);  // the same target again: nothing changes
    SetRenderTarget(null);
    expect("back to the frame", GetRenderTarget(), null);
    expect("frame scissor back", GetFrameScissor().width, 640);
    local c = target.createCanvas();
    expect("rect drawn", c.getPixel(2, 3) + " " + c.getPixel(5, 7), RED + " " + RED);
    expect("around it", c.getPixel(1, 3) + " " + c.getPixel(6, 7) + " " + c.getPixel(2, 8),
           CreateColor(20, 40, 60) + " " + CreateColor(20, 40, 60) + " " + CreateColor(20, 40, 60));
    expect("last pixel", c.getPixel(29, 19), GREEN);
    // The same draws into the frame give the same pixels.
    DrawImage(Texture(start), 100, 100);
    DrawRect(Rect(102, 103, 4, 5), RED);
    DrawPoint(129, 119, GREEN);
    expect("as in the frame", sameCanvas(CloneFrame(Rect(100, 100, 30, 20)), c), true);
    // The target drawn into the frame shows what was drawn into it.
    ShowFrame();
    DrawImage(target, 10, 10);
    expect("target in the frame", sameCanvas(CloneFrame(Rect(10, 10, 30, 20)), c), true);
}

function refusals() {
    ShowFrame();
    local target = Texture(Canvas(16, 16));
    local green = Canvas(4, 4);
    green.fill(GREEN);
    local other = Texture(green);
    local red = Canvas(1, 1);
    red.fill(RED);
    local r = Rect(0, 0, 4, 4);
    SetRenderTarget(target);
    local refused = "Texture is the render target";
    local cases = [
        ["DrawImage", @() DrawImage(target, 0, 0), "DrawImage"],
        ["DrawSubImage", @() DrawSubImage(target, r, 0, 0), "DrawSubImage"],
        ["DrawImageQuad", @() DrawImageQuad(target, 0, 0, 4, 0, 4, 4, 0, 4), "DrawImageQuad"],
        ["DrawSubImageQuad", @() DrawSubImageQuad(target, r, 0, 0, 4, 0, 4, 4, 0, 4), "DrawSubImageQuad"],
        ["DrawTexturedTriangle", @() DrawTexturedTriangle(target, 0, 0, 4, 0, 0, 4, 0, 0, 4, 0, 0, 4),
         "DrawTexturedTriangle"],
        ["ShowFrame", @() ShowFrame(), "ShowFrame"],
    ];
    foreach (row in cases)
        expectError(row[0], row[1], row[2], row[0] == "ShowFrame" ? "Render target is set" : refused);
    // The argument checks come first.
    expectError("arguments first", @() DrawImage(target, "x", 0), "DrawImage",
                "Invalid argument 2 'x', expected a integer");
    DrawImage(other, 0, 0);  // another texture is drawn
    target.updatePixels(red, Rect(15, 15, 1, 1));  // texture work on the target is allowed
    expect("updated while the target", target.createCanvas().getPixel(15, 15), RED);
    SetRenderTarget(null);
    expect("other drawn into the target", target.createCanvas().getPixel(0, 0), GREEN);
    DrawImage(target, 0, 0);  // no longer the target
    ShowFrame();
}

function clearing() {
    local target = Texture(Canvas(8, 8));
    SetRenderTarget(target);
    ClearRenderTarget();
    expect("transparent black", target.createCanvas().getPixel(3, 3), 0);
    SetFrameScissor(Rect(2, 2, 3, 3));
    ClearRenderTarget(CreateColor(1, 2, 3, 4));
    SetRenderTarget(null);
    local c = target.createCanvas();
    expect("inside the box", c.getPixel(2, 2) + " " + c.getPixel(4, 4), CreateColor(1, 2, 3, 4) + " " + CreateColor(1, 2, 3, 4));
    expect("outside the box", c.getPixel(5, 5) + " " + c.getPixel(1, 2), "0 0");
    // Without a target the frame is filled.
    ShowFrame();
    ClearRenderTarget(RED);
    expect("frame filled", CloneFrame(Rect(639, 479, 1, 1)).getPixel(0, 0), RED);
    ClearRenderTarget();
    expect("frame cleared", CloneFrame(Rect(0, 0, 1, 1)).getPixel(0, 0) | 255, BLACK);
}

function kept() {
    // The only instance goes at once; the target holds the texture.
    SetRenderTarget(Texture(Canvas(12, 6)));
    local t = GetRenderTarget();
    expect("kept", t.width + "x" + t.height, "12x6");
    t = null;
    DrawPoint(11, 5, BLUE);
    expect("still drawn into", GetRenderTarget().createCanvas().getPixel(11, 5), BLUE);
    SetRenderTarget(null);
    expect("let go", GetRenderTarget(), null);
    ShowFrame();
}

function transformed() {
    ShowFrame();
    local target = Texture(Canvas(20, 20));
    SetRenderTarget(target);
    Translate(10, 0);
    Rotate(90);
    SetBlendMode(BLEND_ADD);
    DrawRect(Rect(0, 0, 5, 2), CreateColor(0, 0, 200));  // turned: x 8 and 9, y 0 to 4
    SetBlendMode(BLEND_ALPHA);
    ResetTransform();
    SetRenderTarget(null);
    local c = target.createCanvas();
    expect("turned in the target", c.getPixel(8, 0) + " " + c.getPixel(9, 4) + " " + c.getPixel(10, 0) + " " + c.getPixel(8, 5),
           CreateColor(0, 0, 200) + " " + CreateColor(0, 0, 200) + " " + BLACK + " " + BLACK);
}

function main() {
    OpenWindow(640, 480, false);
    errors();
    drawing();
    refusals();
    clearing();
    kept();
    transformed();
    finish();
}
