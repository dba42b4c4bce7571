// Translate, Rotate, Scale and the transform stack: their argument checks, and what they do
// to the frame, read back pixel by pixel.

// A 3 x 2 image of six colours.
function image() {
    local c = Canvas(3, 2);
    local colours = [RED, GREEN, BLUE, YELLOW, WHITE, CreateColor(10, 20, 30)];
    for (local i = 0; i < 6; i++) c.setPixelByIndex(i, colours[i]);
    return c;
}

// The pixels of the frame inside r as text, row by row ("." for black).
function pixels(r) {
    local f = CloneFrame(r);
    local names = {};
    names[RED] <- "R"; names[GREEN] <- "G"; names[BLUE] <- "B"; names[YELLOW] <- "Y";
    names[WHITE] <- "W"; names[CreateColor(10, 20, 30)] <- "D"; names[BLACK] <- ".";
    local text = "";
    for (local y = 0; y < f.height; y++) {
        if (y > 0) text += "|";
        for (local x = 0; x < f.width; x++) {
            local p = f.getPixel(x, y);
            text += p in names ? names[p] : "?";
        }
    }
    return text;
}

function errors() {
    local cases = [
        ["Translate count", @() Translate(1), "Translate", "Invalid number of arguments (1), expected 2"],
        ["Translate dx", @() Translate("1", 2), "Translate", "Invalid argument 1 'dx', expected a float"],
        ["Translate dy", @() Translate(1, null), "Translate", "Invalid argument 2 'dy', expected a float"],
        ["Rotate count", @() Rotate(), "Rotate", "Invalid number of arguments (0), expected 1"],
        ["Rotate degrees", @() Rotate(true), "Rotate", "Invalid argument 1 'degrees', expected a float"],
        ["Scale count", @() Scale(), "Scale", "Invalid number of arguments (0), expected at least 1"],
        ["Scale sx", @() Scale("2"), "Scale", "Invalid argument 1 'sx', expected a float"],
        ["Scale sy", @() Scale(2, []), "Scale", "Invalid argument 2 'sy', expected a float"],
        ["PopTransform empty", @() PopTransform(), "PopTransform", "Transform stack is empty"],
    ];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
    // A failed call changes nothing.
    ShowFrame();
    DrawPoint(5, 5, RED);
    expect("failed calls leave the identity", pixels(Rect(5, 5, 1, 1)), "R");
}

function stack() {
    ShowFrame();
    local depth = 0;
    try {
        for (; depth < 1000; depth++) {
            Translate(1, 0);
            PushTransform();
        }
    } catch (e) {
        expect("overflow message", endsWith(e, "while executing PushTransform: Transform stack overflow"), true);
    }
    expect("at least 32 saved", depth >= 32, true);
    expect("64 saved", depth, 64);
    // The current transform is the 65th translation; popping goes back one by one.
    DrawPoint(0, 0, RED);
    expect("after the overflow", pixels(Rect(64, 0, 2, 1)), ".R");
    for (local i = 0; i < depth; i++) PopTransform();
    ShowFrame();
    DrawPoint(0, 0, GREEN);
    expect("popped to the first", pixels(Rect(0, 0, 2, 1)), ".G");
    expectError("then empty", @() PopTransform(), "PopTransform", "Transform stack is empty");
    // ResetTransform keeps what is saved.
    ResetTransform();
    Translate(10, 0);
    PushTransform();
    Translate(5, 0);
    ResetTransform();
    DrawPoint(0, 1, BLUE);
    PopTransform();
    DrawPoint(0, 1, YELLOW);
    expect("reset, then the saved one", pixels(Rect(0, 1, 12, 1)), "B.........Y.");
    ResetTransform();
}

function images() {
    local t = Texture(image());
    // label, transform, the part of the frame to read, what it shows
    local cases = [
        ["untransformed", @() null, Rect(0, 0, 3, 2), "RGB|YWD"],
        ["moved", @() Translate(22, 21), Rect(20, 20, 5, 3), ".....|..RGB|..YWD"],
        ["moved by floats", @() Translate(22.0, 21.0), Rect(20, 20, 5, 3), ".....|..RGB|..YWD"],
        // Clockwise: the top row becomes the right column.
        ["turned 90", @() (Translate(22, 20), Rotate(90)), Rect(20, 20, 2, 3), "YR|WG|DB"],
        ["turned 180", @() (Translate(23, 22), Rotate(180)), Rect(20, 20, 3, 2), "DWY|BGR"],
        ["turned -90", @() (Translate(20, 23), Rotate(-90)), Rect(20, 20, 2, 3), "BD|GW|RY"],
        ["scaled 2x", @() (Translate(40, 40), Scale(2)), Rect(40, 40, 6, 4), "RRGGBB|RRGGBB|YYWWDD|YYWWDD"],
        ["scaled 2 by 1", @() (Translate(40, 20), Scale(2, 1)), Rect(40, 20, 6, 2), "RRGGBB|YYWWDD"],
        ["scaled by an integer", @() (Translate(40, 20), Scale(1, 2)), Rect(40, 20, 3, 4), "RGB|RGB|YWD|YWD"],
        ["mirrored", @() (Translate(23, 20), Scale(-1, 1)), Rect(20, 20, 3, 2), "BGR|DWY"],
        ["a pushed turn popped", @() (Translate(20, 20), PushTransform(), Rotate(90), PopTransform()),
         Rect(20, 20, 3, 2), "RGB|YWD"],
    ];
    foreach (c in cases) {
        ShowFrame();
        PushTransform();
        c[1]();
        DrawImage(t, 0, 0);
        PopTransform();
        expect(c[0], pixels(c[2]), c[3]);
    }
}

function persistence() {
    ShowFrame();
    Translate(30, 0);
    ShowFrame();  // the transform stays
    DrawPoint(0, 0, RED);
    expect("ShowFrame keeps the transform", pixels(Rect(29, 0, 2, 1)), ".R");
    ResetTransform();
    // The scissor box and CloneFrame stay in window pixels.
    Scale(2);
    SetFrameScissor(Rect(0, 0, 10, 10));
    expect("scissor box untransformed", GetFrameScissor().width + " " + GetFrameScissor().x, "10 0");
    DrawRect(Rect(0, 0, 20, 20), GREEN);
    expect("drawn only in the box", pixels(Rect(8, 0, 4, 1)), "GG..");
    SetFrameScissor(Rect(0, 0, 640, 480));
    ResetTransform();
}

function main() {
    OpenWindow(640, 480, false);
    errors();
    stack();
    images();
    persistence();
    finish();
}
