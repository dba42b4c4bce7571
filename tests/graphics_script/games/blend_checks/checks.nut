// SetBlendMode and GetBlendMode: their checks, and each mode on known colours, read back from
// the frame (colour channels) and from a render target (alpha too).

function errors() {
    local cases = [
        ["count", @() SetBlendMode(), "SetBlendMode", "Invalid number of arguments (0), expected 1"],
        ["count 2", @() SetBlendMode(0, 1), "SetBlendMode", "Invalid number of arguments (2), expected 1"],
        ["type", @() SetBlendMode("add"), "SetBlendMode", "Invalid argument 1 'mode', expected a integer"],
        ["null", @() SetBlendMode(null), "SetBlendMode", "Invalid argument 1 'mode', expected a integer"],
        ["past the last", @() SetBlendMode(4), "SetBlendMode", "Invalid blend mode"],
        ["negative", @() SetBlendMode(-1), "SetBlendMode", "Invalid blend mode"],
        ["INT_MIN", @() SetBlendMode(INT_MIN), "SetBlendMode", "Invalid blend mode"],
    ];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
    expect("failed calls keep the mode", GetBlendMode(), BLEND_ALPHA);
}

function modes() {
    expect("default", GetBlendMode(), BLEND_ALPHA);
    foreach (mode in [BLEND_ADD, BLEND_MULTIPLY, BLEND_NONE, BLEND_ALPHA]) {
        SetBlendMode(mode);
        expect("set " + mode, GetBlendMode(), mode);
    }
    SetBlendMode(2.7);  // an integer argument truncates a float
    expect("float truncated", GetBlendMode(), BLEND_MULTIPLY);
    SetBlendMode(BLEND_ALPHA);
    ShowFrame();
    SetBlendMode(BLEND_ADD);
    ShowFrame();
    expect("ShowFrame keeps the mode", GetBlendMode(), BLEND_ADD);
    SetBlendMode(BLEND_ALPHA);
}

// Draws colour over a 2 x 2 patch of under at (x, y) in the mode; the pixel drawn over and
// the one beside it.
function blendOnto(under, colour, mode, x, y) {
    SetBlendMode(BLEND_NONE);
    DrawRect(Rect(x, y, 2, 2), under);
    SetBlendMode(mode);
    DrawRect(Rect(x, y, 1, 1), colour);
    SetBlendMode(BLEND_ALPHA);
    return CloneFrame(Rect(x, y, 2, 1));
}

function results() {
    // label, mode, frame, source, result (exact: channels 0, 255 and alpha 51 = one fifth)
    local cases = [
        ["alpha covers", BLEND_ALPHA, CreateColor(0, 255, 0), CreateColor(255, 0, 255), CreateColor(255, 0, 255)],
        ["alpha, a fifth", BLEND_ALPHA, CreateColor(0, 255, 0), CreateColor(255, 0, 0, 51), CreateColor(51, 204, 0)],
        ["add", BLEND_ADD, CreateColor(100, 250, 10), CreateColor(100, 50, 200), CreateColor(200, 255, 210)],
        ["add by alpha", BLEND_ADD, CreateColor(100, 250, 10), CreateColor(255, 255, 0, 51), CreateColor(151, 255, 10)],
        ["add black", BLEND_ADD, CreateColor(100, 250, 10), BLACK, CreateColor(100, 250, 10)],
        ["multiply", BLEND_MULTIPLY, CreateColor(200, 100, 50), CreateColor(255, 0, 51), CreateColor(200, 0, 10)],
        ["multiply white", BLEND_MULTIPLY, CreateColor(200, 100, 50), WHITE, CreateColor(200, 100, 50)],
        ["none", BLEND_NONE, CreateColor(200, 100, 50), CreateColor(10, 20, 30, 40), CreateColor(10, 20, 30)],
    ];
    ShowFrame();
    local x = 0;
    foreach (c in cases) {
        local f = blendOnto(c[2], c[3], c[1], x, 10);
        // The window keeps no alpha of its own: compare the colour.
        expect(c[0], f.getPixel(0, 0) | 255, c[4] | 255);
        expect(c[0] + " beside", f.getPixel(1, 0), c[2]);
        x += 4;
    }
    // Into a render target, alpha counts: BLEND_NONE keeps the source's.
    local target = Texture(Canvas(4, 4));
    SetRenderTarget(target);
    ClearRenderTarget(CreateColor(200, 100, 50, 128));
    SetBlendMode(BLEND_NONE);
    DrawPoint(1, 1, CreateColor(10, 20, 30, 40));
    SetBlendMode(BLEND_MULTIPLY);
    DrawPoint(2, 2, CreateColor(255, 255, 255, 0));
    SetBlendMode(BLEND_ADD);
    DrawPoint(3, 3, CreateColor(255, 0, 0, 51));
    SetBlendMode(BLEND_ALPHA);
    SetRenderTarget(null);
    local c = target.createCanvas();
    expect("none, alpha kept", c.getPixel(1, 1), CreateColor(10, 20, 30, 40));
    expect("multiply, alpha multiplied", c.getPixel(2, 2), CreateColor(200, 100, 50, 0));
    expect("add, alpha added", c.getPixel(3, 3), CreateColor(251, 100, 50, 138));
    expect("cleared", c.getPixel(0, 0), CreateColor(200, 100, 50, 128));
}

function main() {
    OpenWindow(320, 240, false);
    errors();
    modes();
    results();
    finish();
}
