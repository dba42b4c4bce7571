// Points, lines, triangles and rectangles, read back from the frame pixel by pixel.

function near(a, b, tolerance) {
    local d = a - b;
    return d >= -tolerance && d <= tolerance;
}

// Whether every pixel of the canvas inside r (in canvas coordinates) has the colour.
function allPixels(c, r, colour) {
    for (local y = r.y; y < r.y + r.height; y++)
        for (local x = r.x; x < r.x + r.width; x++)
            if (c.getPixel(x, y) != colour) return false;
    return true;
}

function points() {
    ShowFrame();
    DrawPoint(5, 5, RED);
    DrawPoint(7, 5, CreateColor(1, 2, 3));
    local f = CloneFrame(Rect(4, 4, 4, 3));
    expect("point", f.getPixel(1, 1), RED);
    expect("exact colour", f.getPixel(3, 1), CreateColor(1, 2, 3));
    expect("neighbours", f.getPixel(0, 1) + " " + f.getPixel(2, 1) + " " + f.getPixel(1, 0) + " " + f.getPixel(1, 2),
           BLACK + " " + BLACK + " " + BLACK + " " + BLACK);
}

function lines() {
    ShowFrame();
    DrawLine(10, 20, 30, 20, GREEN);
    DrawLine(10, 40, 10, 60, BLUE, BLUE);
    DrawLine(40, 30, 100, 30, RED, BLUE);
    local f = CloneFrame(Rect(0, 0, 120, 70));
    expect("horizontal", allPixels(f, Rect(11, 20, 18, 1), GREEN), true);
    expect("before start", f.getPixel(9, 20), BLACK);
    expect("after end", f.getPixel(31, 20), BLACK);
    expect("rows around", allPixels(f, Rect(9, 19, 23, 1), BLACK) && allPixels(f, Rect(9, 21, 23, 1), BLACK), true);
    expect("vertical", allPixels(f, Rect(10, 41, 1, 18), BLUE), true);
    local start = f.getPixel(41, 30), end = f.getPixel(98, 30);
    expect("col1 at the start", UnpackRed(start) > 200 && UnpackBlue(start) < 55, true);
    expect("col2 at the end", UnpackBlue(end) > 200 && UnpackRed(end) < 55, true);
}

function triangles() {
    ShowFrame();
    DrawTriangle(30, 30, 90, 30, 30, 90, YELLOW);
    DrawTriangle(130, 30, 230, 30, 130, 130, RED, GREEN, BLUE);
    local f = CloneFrame(Rect(0, 0, 240, 140));
    expect("inside", allPixels(f, Rect(32, 32, 20, 20), YELLOW), true);
    expect("outside", f.getPixel(80, 80) + " " + f.getPixel(29, 40) + " " + f.getPixel(40, 29),
           BLACK + " " + BLACK + " " + BLACK);
    local a = f.getPixel(131, 31), b = f.getPixel(226, 31), c = f.getPixel(131, 126);
    expect("corner 1 red", UnpackRed(a) > 240 && UnpackGreen(a) < 15 && UnpackBlue(a) < 15, true);
    expect("corner 2 green", UnpackGreen(b) > 220 && UnpackRed(b) < 35, true);
    expect("corner 3 blue", UnpackBlue(c) > 220 && UnpackRed(c) < 35, true);
}

function rects() {
    ShowFrame();
    DrawRect(Rect(100, 10, 20, 10), RED);
    local f = CloneFrame(Rect(99, 9, 22, 12));
    expect("fills the rect", allPixels(f, Rect(1, 1, 20, 10), RED), true);
    expect("nothing left", allPixels(f, Rect(0, 0, 1, 12), BLACK), true);
    expect("nothing right", allPixels(f, Rect(21, 0, 1, 12), BLACK), true);
    expect("nothing above", allPixels(f, Rect(0, 0, 22, 1), BLACK), true);
    expect("nothing below", allPixels(f, Rect(0, 11, 22, 1), BLACK), true);

    DrawRect(Rect(150, 40, 51, 51), RED, GREEN, BLUE, WHITE);
    local g = CloneFrame(Rect(150, 40, 51, 51));
    local tl = g.getPixel(0, 0), tr = g.getPixel(50, 0), br = g.getPixel(50, 50), bl = g.getPixel(0, 50);
    expect("top-left col1", UnpackRed(tl) > 240 && UnpackGreen(tl) < 15 && UnpackBlue(tl) < 15, true);
    expect("top-right col2", UnpackGreen(tr) > 240 && UnpackRed(tr) < 15 && UnpackBlue(tr) < 15, true);
    expect("bottom-right col3", UnpackBlue(br) > 240 && UnpackRed(br) < 15 && UnpackGreen(br) < 15, true);
    expect("bottom-left col4", UnpackRed(bl) > 240 && UnpackGreen(bl) > 240 && UnpackBlue(bl) > 240, true);

    DrawRect(Rect(20, 100, 0, 5), WHITE);
    DrawRect(Rect(20, 100, 5, 0), WHITE);
    DrawRect(Rect(20, 100, -3, 3), WHITE);
    expect("empty rects draw nothing", allPixels(CloneFrame(Rect(15, 95, 12, 12)), Rect(0, 0, 12, 12), BLACK), true);

    DrawRect(Rect(40, 100, 4, 4), CreateColor(255, 0, 0, 128));
    local half = CloneFrame(Rect(41, 101, 1, 1)).getPixel(0, 0);
    expect("blended with alpha", near(UnpackRed(half), 128, 2) && UnpackGreen(half) == 0, true);
    DrawRect(Rect(40, 100, 4, 4), CreateColor(0, 0, 255, 0));
    expect("alpha 0 leaves the frame", CloneFrame(Rect(41, 101, 1, 1)).getPixel(0, 0), half);
}

// Coordinates at the ends of the integer range are drawn (or skipped) without any error.
function extremes() {
    local big = 2147483647, small = -2147483647 - 1;
    local values = [big, small, -1, 0];
    foreach (a in values)
        foreach (b in values) {
            DrawPoint(a, b, RED);
            DrawLine(a, b, b, a, RED);
            DrawTriangle(a, b, b, a, a, a, GREEN);
            DrawRect(Rect(a, b, a, b), BLUE);
            DrawRect(Rect(a, a, 10, 10), BLUE);
            SetFrameScissor(Rect(a, b, 5, 5));
        }
    SetFrameScissor(Rect(0, 0, 320, 240));
    expect("scissor restored", GetFrameScissor().width, 320);
    ShowFrame();
    expect("frame still readable", CloneFrame(Rect(0, 0, 1, 1)).getPixel(0, 0), BLACK);
    local c = Canvas(3, 3);
    foreach (a in values)
        foreach (b in values) {
            try { c.cloneSection(Rect(a, b, a, b)); } catch (e) {}
            try { CloneFrame(Rect(a, b, b, a)); } catch (e) {}
        }
    expect("canvas unchanged", c.getPixel(2, 2), BLACK);
}

// label, call, debug name, message
function errors() {
    local r = Rect(0, 0, 2, 2);
    local cases = [
        ["DrawPoint count", @() DrawPoint(1, 1), "DrawPoint", "Invalid number of arguments (2), expected 3"],
        ["DrawPoint extra", @() DrawPoint(1, 1, RED, RED), "DrawPoint", "Invalid number of arguments (4), expected 3"],
        ["DrawPoint y", @() DrawPoint(1, "1", RED), "DrawPoint", "Invalid argument 2 'y', expected a integer"],
        ["DrawPoint color", @() DrawPoint(1, 1, null), "DrawPoint", "Invalid argument 3 'color', expected a integer"],
        ["DrawLine count", @() DrawLine(1, 2, 3, 4), "DrawLine", "Invalid number of arguments (4), expected at least 5"],
        ["DrawLine y2", @() DrawLine(1, 2, 3, "4", RED), "DrawLine", "Invalid argument 4 'y2', expected a integer"],
        ["DrawLine col1", @() DrawLine(1, 2, 3, 4, "r"), "DrawLine", "Invalid argument 5 'col1', expected a integer"],
        ["DrawLine col2", @() DrawLine(1, 2, 3, 4, RED, "x"), "DrawLine", "Invalid argument 6 'col2', expected a integer"],
        ["DrawTriangle count", @() DrawTriangle(1, 2, 3, 4, 5, 6), "DrawTriangle", "Invalid number of arguments (6), expected at least 7"],
        ["DrawTriangle x3", @() DrawTriangle(1, 2, 3, 4, [], 6, RED), "DrawTriangle", "Invalid argument 5 'x3', expected a integer"],
        ["DrawTriangle col1", @() DrawTriangle(1, 2, 3, 4, 5, 6, {}), "DrawTriangle", "Invalid argument 7 'col1', expected a integer"],
        ["DrawTriangle col2", @() DrawTriangle(1, 2, 3, 4, 5, 6, RED, "g"), "DrawTriangle", "Invalid argument 8 'col2', expected a integer"],
        ["DrawTriangle col3", @() DrawTriangle(1, 2, 3, 4, 5, 6, RED, RED, "b"), "DrawTriangle", "Invalid argument 9 'col3', expected a integer"],
        ["DrawRect count", @() DrawRect(r), "DrawRect", "Invalid number of arguments (1), expected at least 2"],
        ["DrawRect rect", @() DrawRect(5, RED), "DrawRect", "Invalid argument 1 'rect', expected a Rect instance"],
        ["DrawRect col1", @() DrawRect(r, "r"), "DrawRect", "Invalid argument 2 'col1', expected a integer"],
        ["DrawRect col2", @() DrawRect(r, RED, "g"), "DrawRect", "Invalid argument 3 'col2', expected a integer"],
        ["DrawRect col4", @() DrawRect(r, RED, RED, RED, "w"), "DrawRect", "Invalid argument 5 'col4', expected a integer"]];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
}

function main() {
    OpenWindow(320, 240, false);
    points();
    lines();
    triangles();
    rects();
    extremes();
    errors();
    finish();
}
