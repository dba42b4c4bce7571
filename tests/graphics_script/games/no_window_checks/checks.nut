// Colours, video modes, and everything that needs a window called before one is open.

function colours() {
    expect("RED", CreateColor(255, 0, 0), -16776961);
    expect("RED constant", RED, -16776961);
    expect("packed channels", CreateColor(1, 2, 3, 4), 16909060);
    expect("red 256 wraps", CreateColor(256, 0, 0), BLACK);
    expect("-1 is 255", CreateColor(-1, -1, -1, -1), WHITE);
    expect("floats truncate", CreateColor(1.9, 2.5, 3.1, 4.99), 16909060);
    expect("extra ignored", CreateColor(0, 0, 255, 255, 7), BLUE);
    local constants = [["BLACK", BLACK, 255], ["WHITE", WHITE, -1], ["RED", RED, -16776961],
                       ["GREEN", GREEN, 16711935], ["BLUE", BLUE, 65535], ["YELLOW", YELLOW, -65281]];
    foreach (row in constants) expect("constant " + row[0], row[1], row[2]);
    expect("UnpackRed WHITE", UnpackRed(WHITE), 255);
    expect("UnpackAlpha RED", UnpackAlpha(RED), 255);
    local c = CreateColor(200, 150, 100, 50);
    expect("unpack all", UnpackRed(c) + " " + UnpackGreen(c) + " " + UnpackBlue(c) + " " + UnpackAlpha(c),
           "200 150 100 50");
    expect("UnpackGreen YELLOW", UnpackGreen(YELLOW), 255);
    expect("UnpackBlue YELLOW", UnpackBlue(YELLOW), 0);
}

function blendConstants() {
    local constants = [["BLEND_ALPHA", BLEND_ALPHA, 0], ["BLEND_ADD", BLEND_ADD, 1],
                       ["BLEND_MULTIPLY", BLEND_MULTIPLY, 2], ["BLEND_NONE", BLEND_NONE, 3]];
    foreach (row in constants) expect("constant " + row[0], row[1], row[2]);
}

function videoModes() {
    local modes = GetSupportedVideoModes();
    expect("modes array", typeof modes, "array");
    expect("modes listed", modes.len() > 0, true);
    local sizes = {};
    local valid = true;
    foreach (m in modes) {
        valid = valid && typeof m.width == "integer" && typeof m.height == "integer" &&
                m.width > 0 && m.height > 0;
        local key = m.width + "x" + m.height;
        expect("mode " + key + " once", key in sizes, false);
        sizes[key] <- true;
    }
    expect("modes valid", valid, true);
    expect("modes ignore arguments", GetSupportedVideoModes(1, 2).len(), modes.len());
    expect("no window", IsWindowOpen(), false);
}

function textures() {
    local c = Canvas(4, 4);
    local payload = Blob();
    payload.writeNumber('i', 1);
    payload.writeNumber('i', 1);
    payload.write(Blob(4, 255));
    payload.seek(0);
    expectError("_load without window", @() Texture._load(payload), "Texture._load",
                "Could not create texture");
    local bad = Blob();
    bad.writeNumber('i', -2);
    bad.writeNumber('i', 3);
    bad.seek(0);
    expectError("_load bad payload", @() Texture._load(bad), "Texture._load", "Invalid dimensions");
    expectError("Texture.Load file", @() Texture.Load("nothing.png"), "Texture.Load", "Invalid video state");
    expectError("Texture.LoadFromStream", @() Texture.LoadFromStream(Blob()), "Texture.LoadFromStream",
                "Invalid video state");
}

// label, call, debug name, message
function errors() {
    local r = Rect(0, 0, 2, 2);
    local noVideo = "Invalid video state";
    local c = Canvas(2, 2);
    local cases = [
        ["CreateColor count", @() CreateColor(1, 2), "CreateColor", "Invalid number of arguments (2), expected at least 3"],
        ["CreateColor red", @() CreateColor("1", 2, 3), "CreateColor", "Invalid argument 1 'red', expected a integer"],
        ["CreateColor green", @() CreateColor(1, null, 3), "CreateColor", "Invalid argument 2 'green', expected a integer"],
        ["CreateColor blue", @() CreateColor(1, 2, true), "CreateColor", "Invalid argument 3 'blue', expected a integer"],
        ["CreateColor alpha", @() CreateColor(1, 2, 3, "4"), "CreateColor", "Invalid argument 4 'alpha', expected a integer"],
        ["UnpackRed count", @() UnpackRed(), "UnpackRed", "Invalid number of arguments (0), expected 1"],
        ["UnpackGreen count", @() UnpackGreen(1, 2), "UnpackGreen", "Invalid number of arguments (2), expected 1"],
        ["UnpackBlue type", @() UnpackBlue("x"), "UnpackBlue", "Invalid argument 1 'color', expected a integer"],
        ["UnpackAlpha type", @() UnpackAlpha(null), "UnpackAlpha", "Invalid argument 1 'color', expected a integer"],
        ["OpenWindow count", @() OpenWindow(640, 480), "OpenWindow", "Invalid number of arguments (2), expected 3"],
        ["OpenWindow width type", @() OpenWindow("640", 480, false), "OpenWindow", "Invalid argument 1 'width', expected a integer"],
        ["OpenWindow fullscreen type", @() OpenWindow(640, 480, 0), "OpenWindow", "Invalid argument 3 'fullscreen', expected a bool"],
        ["OpenWindow width 0", @() OpenWindow(0, 480, false), "OpenWindow", "Invalid width"],
        ["OpenWindow height -1", @() OpenWindow(640, -1, false), "OpenWindow", "Invalid height"],
        ["GetWindowWidth", @() GetWindowWidth(), "GetWindowWidth", noVideo],
        ["GetWindowHeight", @() GetWindowHeight(), "GetWindowHeight", noVideo],
        ["IsWindowFullscreen", @() IsWindowFullscreen(), "IsWindowFullscreen", noVideo],
        ["SetWindowFullscreen", @() SetWindowFullscreen(true), "SetWindowFullscreen", noVideo],
        ["SetWindowFullscreen video first", @() SetWindowFullscreen(), "SetWindowFullscreen", noVideo],
        ["GetWindowTitle", @() GetWindowTitle(), "GetWindowTitle", noVideo],
        ["SetWindowTitle", @() SetWindowTitle(5), "SetWindowTitle", noVideo],
        ["SetWindowIcon", @() SetWindowIcon(c), "SetWindowIcon", noVideo],
        ["ShowFrame", @() ShowFrame(), "ShowFrame", noVideo],
        ["GetFrameScissor", @() GetFrameScissor(), "GetFrameScissor", noVideo],
        ["SetFrameScissor type first", @() SetFrameScissor(5), "SetFrameScissor", "Invalid argument 1 'scissor', expected a Rect instance"],
        ["SetFrameScissor count first", @() SetFrameScissor(), "SetFrameScissor", "Invalid number of arguments (0), expected 1"],
        ["SetFrameScissor", @() SetFrameScissor(r), "SetFrameScissor", noVideo],
        ["CloneFrame type first", @() CloneFrame("x"), "CloneFrame", "Invalid argument 1 'section', expected a Rect instance"],
        ["CloneFrame", @() CloneFrame(), "CloneFrame", noVideo],
        ["CloneFrame section", @() CloneFrame(r), "CloneFrame", noVideo],
        ["DrawPoint", @() DrawPoint(1, 1, RED), "DrawPoint", noVideo],
        ["DrawPoint video before count", @() DrawPoint(1, 1), "DrawPoint", noVideo],
        ["DrawLine", @() DrawLine(0, 0, 1, 1, RED), "DrawLine", noVideo],
        ["DrawTriangle", @() DrawTriangle("a"), "DrawTriangle", noVideo],
        ["DrawTexturedTriangle", @() DrawTexturedTriangle(), "DrawTexturedTriangle", noVideo],
        ["DrawRect", @() DrawRect(r, RED), "DrawRect", noVideo],
        ["DrawImage", @() DrawImage(5, 0, 0), "DrawImage", noVideo],
        ["DrawSubImage", @() DrawSubImage(5, r, 0, 0), "DrawSubImage", noVideo],
        ["DrawImageQuad", @() DrawImageQuad(), "DrawImageQuad", noVideo],
        ["DrawSubImageQuad", @() DrawSubImageQuad(), "DrawSubImageQuad", noVideo],
        ["Texture video first", @() Texture("x"), "Texture.constructor", noVideo],
        ["Texture", @() Texture(c), "Texture.constructor", noVideo],
        ["Texture.Load type first", @() Texture.Load(5), "Texture.Load", "Invalid argument 1 'filename', expected a string"],
        ["Texture.Load count first", @() Texture.Load(), "Texture.Load", "Invalid number of arguments (0), expected 1"],
        ["Texture.LoadFromStream type first", @() Texture.LoadFromStream(c), "Texture.LoadFromStream",
         "Invalid argument 1 'stream', expected a Stream instance"],
        // Drawing state: the window is tested first, before the count and the arguments.
        ["Translate", @() Translate(1, 2), "Translate", noVideo],
        ["Translate video first", @() Translate("x"), "Translate", noVideo],
        ["Rotate", @() Rotate(90), "Rotate", noVideo],
        ["Rotate video first", @() Rotate(), "Rotate", noVideo],
        ["Scale", @() Scale(2), "Scale", noVideo],
        ["Scale video first", @() Scale(), "Scale", noVideo],
        ["PushTransform", @() PushTransform(), "PushTransform", noVideo],
        ["PopTransform", @() PopTransform(), "PopTransform", noVideo],
        ["ResetTransform", @() ResetTransform(), "ResetTransform", noVideo],
        ["SetBlendMode", @() SetBlendMode(BLEND_ADD), "SetBlendMode", noVideo],
        ["SetBlendMode video first", @() SetBlendMode(99), "SetBlendMode", noVideo],
        ["GetBlendMode", @() GetBlendMode(), "GetBlendMode", noVideo],
        ["SetRenderTarget", @() SetRenderTarget(null), "SetRenderTarget", noVideo],
        ["SetRenderTarget video first", @() SetRenderTarget(5), "SetRenderTarget", noVideo],
        ["GetRenderTarget", @() GetRenderTarget(), "GetRenderTarget", noVideo],
        ["ClearRenderTarget", @() ClearRenderTarget(), "ClearRenderTarget", noVideo],
        ["ClearRenderTarget video first", @() ClearRenderTarget("x"), "ClearRenderTarget", noVideo],
        ["SetFrameSize", @() SetFrameSize(320, 240), "SetFrameSize", noVideo],
        ["SetFrameSize video first", @() SetFrameSize(0), "SetFrameSize", noVideo],
        ["GetFrameWidth", @() GetFrameWidth(), "GetFrameWidth", noVideo],
        ["GetFrameHeight", @() GetFrameHeight(), "GetFrameHeight", noVideo],
        ["SetVSync", @() SetVSync(true), "SetVSync", noVideo],
        ["SetVSync video first", @() SetVSync(), "SetVSync", noVideo],
        ["GetVSync", @() GetVSync(), "GetVSync", noVideo]];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
    expect("still no window", IsWindowOpen(), false);
}

function main() {
    colours();
    blendConstants();
    videoModes();
    textures();
    errors();
    finish();
}
