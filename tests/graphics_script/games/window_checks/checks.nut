// The window, its title and fullscreen flag, the scissor box, presenting and capturing frames.

function windowState() {
    expect("closed at start", IsWindowOpen(), false);
    expect("open returns nothing", OpenWindow(640, 480, false), null);
    expect("open", IsWindowOpen(), true);
    expect("width", GetWindowWidth(), 640);
    expect("height", GetWindowHeight(), 480);
    expect("title", GetWindowTitle(), "Orvane 2.0");
    SetWindowTitle("Level 1 \xc3\xa4");
    expect("new title", GetWindowTitle(), "Level 1 \xc3\xa4");
    expect("not fullscreen", IsWindowFullscreen(), false);
    SetWindowFullscreen(true);
    expect("fullscreen keeps width", GetWindowWidth(), 640);
    expect("fullscreen keeps height", GetWindowHeight(), 480);
    SetWindowFullscreen(false);
    expect("windowed again", IsWindowFullscreen(), false);
    expect("windowed keeps size", GetWindowWidth() + "x" + GetWindowHeight(), "640x480");
    local icon = Canvas(16, 16);
    icon.fill(YELLOW);
    expect("icon set", SetWindowIcon(icon), null);
    expect("modes with a window", GetSupportedVideoModes().len() > 0, true);
}

function rectText(r) {
    return r.x + " " + r.y + " " + r.width + " " + r.height;
}

function scissor() {
    local whole = GetFrameScissor();
    expect("scissor is a Rect", typeof whole, "Rect");
    expect("whole window", rectText(whole), "0 0 640 480");
    SetFrameScissor(Rect(10, 20, 30, 40));
    expect("scissor read back", rectText(GetFrameScissor()), "10 20 30 40");
    SetFrameScissor(Rect(0, 470, 640, 10));
    expect("bottom strip", rectText(GetFrameScissor()), "0 470 640 10");

    // Only the scissor box is drawn into.
    SetFrameScissor(whole);
    ShowFrame();
    SetFrameScissor(Rect(50, 60, 10, 10));
    DrawRect(Rect(40, 50, 30, 30), GREEN);
    local f = CloneFrame(Rect(40, 50, 30, 30));
    expect("inside scissor drawn", f.getPixel(10, 10) + " " + f.getPixel(19, 19), GREEN + " " + GREEN);
    expect("outside scissor untouched", f.getPixel(9, 10) + " " + f.getPixel(20, 19) + " " + f.getPixel(10, 9),
           BLACK + " " + BLACK + " " + BLACK);

    // ShowFrame clears only the scissor box of the next frame.
    SetFrameScissor(whole);
    DrawRect(Rect(0, 0, 100, 100), RED);
    ShowFrame();
    DrawRect(Rect(0, 0, 100, 100), RED);
    SetFrameScissor(Rect(20, 20, 10, 10));
    ShowFrame();
    SetFrameScissor(whole);
    expect("cleared in the box", CloneFrame(Rect(20, 20, 10, 10)).getPixel(5, 5), BLACK);
    expect("kept outside the box", CloneFrame(Rect(10, 10, 1, 1)).getPixel(0, 0), RED);
    ShowFrame();
}

function capture() {
    ShowFrame();
    DrawPoint(0, 0, RED);
    DrawPoint(3, 0, GREEN);
    DrawPoint(0, 479, BLUE);
    DrawPoint(639, 479, YELLOW);
    local corner = CloneFrame(Rect(0, 0, 1, 1));
    expect("1x1 capture", corner.width + "x" + corner.height + " " + corner.getPixel(0, 0), "1x1 " + RED);
    local all = CloneFrame();
    expect("whole frame", all.width + "x" + all.height, "640x480");
    expect("row 0 is the top", all.getPixel(3, 0), GREEN);
    expect("bottom left", all.getPixel(0, 479), BLUE);
    expect("bottom right", all.getPixel(639, 479), YELLOW);
    expect("untouched", all.getPixel(1, 1), BLACK);
    local section = CloneFrame(Rect(636, 476, 4, 4));
    expect("section bottom right", section.getPixel(3, 3), YELLOW);
    ShowFrame();
    expect("cleared after ShowFrame", CloneFrame(Rect(0, 0, 4, 1)).getPixel(3, 0), BLACK);
}

// label, call, debug name, message
function errors() {
    local cannot = "Could not clone frame";
    local cases = [
        ["open twice", @() OpenWindow(640, 480, false), "OpenWindow", "Window already open"],
        ["open twice bad width", @() OpenWindow(0, 480, false), "OpenWindow", "Window already open"],
        ["open twice type first", @() OpenWindow(0, 480, 1), "OpenWindow", "Invalid argument 3 'fullscreen', expected a bool"],
        ["title count", @() SetWindowTitle(), "SetWindowTitle", "Invalid number of arguments (0), expected 1"],
        ["title type", @() SetWindowTitle(5), "SetWindowTitle", "Invalid argument 1 'title', expected a string"],
        ["fullscreen count", @() SetWindowFullscreen(true, true), "SetWindowFullscreen", "Invalid number of arguments (2), expected 1"],
        ["fullscreen type", @() SetWindowFullscreen(1), "SetWindowFullscreen", "Invalid argument 1 'fullscreen', expected a bool"],
        ["icon type", @() SetWindowIcon(Blob(4)), "SetWindowIcon", "Invalid argument 1 'icon', expected a Canvas instance"],
        ["icon bare", @() SetWindowIcon(Canvas.instance()), "SetWindowIcon", "Invalid argument 1 'icon', expected a Canvas instance"],
        ["icon count", @() SetWindowIcon(), "SetWindowIcon", "Invalid number of arguments (0), expected 1"],
        ["scissor type", @() SetFrameScissor(Vec2(1, 2)), "SetFrameScissor", "Invalid argument 1 'scissor', expected a Rect instance"],
        ["scissor count", @() SetFrameScissor(Rect(0, 0, 1, 1), 2), "SetFrameScissor", "Invalid number of arguments (2), expected 1"],
        ["clone type", @() CloneFrame("x"), "CloneFrame", "Invalid argument 1 'section', expected a Rect instance"],
        ["clone null", @() CloneFrame(null), "CloneFrame", "Invalid argument 1 'section', expected a Rect instance"],
        ["clone past right", @() CloneFrame(Rect(630, 0, 11, 1)), "CloneFrame", cannot],
        ["clone past bottom", @() CloneFrame(Rect(0, 479, 1, 2)), "CloneFrame", cannot],
        ["clone negative", @() CloneFrame(Rect(-1, 0, 2, 2)), "CloneFrame", cannot],
        ["clone empty", @() CloneFrame(Rect(5, 5, 0, 0)), "CloneFrame", cannot]];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
    expect("still 640x480", GetWindowWidth() + "x" + GetWindowHeight(), "640x480");
}

function main() {
    windowState();
    scissor();
    capture();
    errors();
    finish();
}
