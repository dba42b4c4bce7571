// Script class Texture and the textured drawing functions, read back pixel by pixel.

function blobBytes(b) {
    local text = "";
    foreach (i, value in b) text += (i > 0 ? " " : "") + value;
    return text;
}

// An opaque canvas in which every pixel differs from its neighbours.
function pattern(w, h) {
    local c = Canvas(w, h);
    for (local y = 0; y < h; y++)
        for (local x = 0; x < w; x++) c.setPixel(x, y, CreateColor(x * 2, y * 4, (x + y) * 3, 255));
    return c;
}

function sameCanvas(a, b) {
    if (a.width != b.width || a.height != b.height) return false;
    foreach (i, value in a)
        if (b[i] != value) return false;
    return true;
}

// The pixels of the frame inside r, which must equal the canvas.
function frameShows(r, c) {
    return sameCanvas(CloneFrame(r), c);
}

function allPixels(c, colour) {
    foreach (i, value in c)
        if (value != colour) return false;
    return true;
}

function basics() {
    local c = pattern(100, 50);
    local t = Texture(c);
    expect("typeof", typeof t, "Texture");
    expect("image size", t.width + "x" + t.height, "100x50");
    local text = "" + t;
    expect("tostring start", text.find("<Texture instance at ") == 0, true);
    expect("tostring end", endsWith(text, " (100, 50)>"), true);
    expect("read back", sameCanvas(t.createCanvas(), c), true);
    expect("read back is a Canvas", typeof t.createCanvas(), "Canvas");
    local sizes = [[1, 1], [64, 64], [65, 1], [3, 200]];
    foreach (s in sizes) {
        local p = pattern(s[0], s[1]);
        local tex = Texture(p);
        expect("texture " + s[0] + "x" + s[1], tex.width + "x" + tex.height + " " + sameCanvas(tex.createCanvas(), p),
               s[0] + "x" + s[1] + " true");
    }
    expectMissing("unknown key", @() t.x);
}

function updates() {
    local c = pattern(100, 50);
    local t = Texture(c);
    local patch = Canvas(10, 10);
    patch.fill(RED);
    expectError("past the image", @() t.updatePixels(patch, Rect(95, 0, 10, 10)), "Texture.updatePixels",
                "Could not update pixels");
    expectError("wrong size", @() t.updatePixels(patch), "Texture.updatePixels", "Could not update pixels");
    expectError("region larger than canvas", @() t.updatePixels(patch, Rect(0, 0, 11, 10)),
                "Texture.updatePixels", "Could not update pixels");
    expectError("negative region", @() t.updatePixels(patch, Rect(-1, 0, 10, 10)), "Texture.updatePixels",
                "Could not update pixels");
    expect("failed updates change nothing", sameCanvas(t.createCanvas(), c), true);
    t.updatePixels(patch, Rect(90, 0, 10, 10));
    local back = t.createCanvas();
    expect("patched inside", allPixels(back.cloneSection(Rect(90, 0, 10, 10)), RED), true);
    expect("kept elsewhere", back.getPixel(89, 0) + " " + back.getPixel(90, 10), c.getPixel(89, 0) + " " + c.getPixel(90, 10));
    local whole = pattern(100, 50);
    whole.flipHorizontally();
    t.updatePixels(whole);
    expect("whole replaced", sameCanvas(t.createCanvas(), whole), true);

    local copy = clone t;
    expect("clone same size", copy.width + "x" + copy.height, "100x50");
    expect("clone same pixels", sameCanvas(copy.createCanvas(), whole), true);
    copy.updatePixels(patch, Rect(0, 0, 10, 10));
    expect("clone independent", t.createCanvas().getPixel(0, 0), whole.getPixel(0, 0));
    t.updatePixels(patch, Rect(50, 20, 10, 10));
    expect("source independent", copy.createCanvas().getPixel(55, 25), whole.getPixel(55, 25));
}

function loading() {
    local png = Canvas.Load("images/rgba_3x2.png");
    local t = Texture.Load("images/rgba_3x2.png");
    expect("Load", t.width + "x" + t.height + " " + sameCanvas(t.createCanvas(), png), "3x2 true");
    local b = Blob();
    pattern(7, 5).saveToStream(b);
    b.seek(0);
    local s = Texture.LoadFromStream(b);
    expect("LoadFromStream", sameCanvas(s.createCanvas(), pattern(7, 5)), true);
    local out = File.Open("w.png", File.OUT);
    expectError("LoadFromStream OUT", @() Texture.LoadFromStream(out), "Texture.LoadFromStream",
                "Could not load image");
    out.close();
    expectError("LoadFromStream closed", @() Texture.LoadFromStream(out), "Texture.LoadFromStream",
                "Could not load image");
    expectError("Load missing", @() Texture.Load("missing.png"), "Texture.Load", "Could not open file");
    expectError("Load outside", @() Texture.Load("../engine.log"), "Texture.Load", "Could not open file");
    expectError("Load zero byte", @() Texture.Load("images/rgba_3x2.png\x00.txt"), "Texture.Load", "Could not open file");
    expectError("Load text", @() Texture.Load("images/not_an_image.png"), "Texture.Load", "Could not load image");
    expectError("too large", @() Texture(Canvas(40000, 1)), "Texture.constructor", "Could not create texture");
    expectError("too tall", @() Texture(Canvas(1, 40000)), "Texture.constructor", "Could not create texture");
}

function payload() {
    local c = pattern(5, 3);
    local t = Texture(c);
    local patch = Canvas(1, 1);
    patch.fill(BLUE);
    t.updatePixels(patch, Rect(4, 2, 1, 1));
    local b = Blob();
    Texture._dump(t, b);
    expect("payload size", b.getSize(), 4 + 7 + 4 + 4 + 5 * 3 * 4);
    b.seek(0);
    expect("payload head", blobBytes(b.read(19)), "7 0 0 0 84 101 120 116 117 114 101 5 0 0 0 3 0 0 0");
    b.seek(11);
    local back = Texture._load(b);
    c.setPixel(4, 2, BLUE);
    expect("payload round trip", back.width + "x" + back.height + " " + sameCanvas(back.createCanvas(), c), "5x3 true");

    local tooBig = Blob();
    tooBig.writeNumber('i', 40000);
    tooBig.writeNumber('i', 1);
    tooBig.write(Blob(160000));
    tooBig.seek(0);
    expectError("_load beyond the largest texture", @() Texture._load(tooBig), "Texture._load",
                "Could not create texture");
    local bad = Blob();
    bad.writeNumber('i', 0);
    bad.writeNumber('i', 1);
    bad.seek(0);
    expectError("_load width 0", @() Texture._load(bad), "Texture._load", "Invalid dimensions");
    local shortPixels = Blob();
    shortPixels.writeNumber('i', 2);
    shortPixels.writeNumber('i', 1);
    shortPixels.write(Blob(7));
    shortPixels.seek(0);
    expectError("_load short", @() Texture._load(shortPixels), "Texture._load", "Read error");
    local readOnly = File.Open("images/rgba_3x2.png", File.IN);
    expectError("_dump to IN", @() Texture._dump(t, readOnly), "Texture._dump", "Invalid output stream");
    expectError("_dump canvas", @() Texture._dump(c, b), "Texture._dump",
                "Invalid argument 1 'instance', expected a Texture instance");
    readOnly.close();
    expectError("_load closed", @() Texture._load(readOnly), "Texture._load", "Invalid input stream");
}

function drawing() {
    local c = pattern(100, 50);
    local t = Texture(c);
    ShowFrame();
    DrawImage(t, 10, 20);
    expect("DrawImage pixels", frameShows(Rect(10, 20, 100, 50), c), true);
    expect("DrawImage left of it", allPixels(CloneFrame(Rect(9, 19, 1, 52)), BLACK), true);
    expect("DrawImage right of it", allPixels(CloneFrame(Rect(110, 19, 1, 52)), BLACK), true);
    expect("DrawImage above", allPixels(CloneFrame(Rect(9, 19, 102, 1)), BLACK), true);
    expect("DrawImage below", allPixels(CloneFrame(Rect(9, 70, 102, 1)), BLACK), true);

    ShowFrame();
    DrawSubImage(t, Rect(10, 5, 20, 10), 150, 100);
    expect("DrawSubImage pixels", frameShows(Rect(150, 100, 20, 10), c.cloneSection(Rect(10, 5, 20, 10))), true);
    expect("DrawSubImage edges", allPixels(CloneFrame(Rect(149, 110, 22, 1)), BLACK) &&
           allPixels(CloneFrame(Rect(170, 99, 1, 12)), BLACK), true);
    ShowFrame();
    DrawSubImage(t, Rect(0, 0, 101, 50), 0, 0);
    DrawSubImage(t, Rect(0, 49, 10, 2), 0, 0);
    DrawSubImage(t, Rect(-1, 0, 5, 5), 0, 0);
    DrawSubImage(t, Rect(3, 3, 0, 2), 0, 0);
    expect("DrawSubImage outside the image draws nothing", allPixels(CloneFrame(Rect(0, 0, 110, 60)), BLACK), true);

    ShowFrame();
    DrawImageQuad(t, 110, 10, 10, 10, 10, 60, 110, 60);
    local mirrored = clone c;
    mirrored.flipHorizontally();
    expect("DrawImageQuad corners", frameShows(Rect(10, 10, 100, 50), mirrored), true);
    ShowFrame();
    DrawSubImageQuad(t, Rect(20, 10, 30, 20), 50, 130, 80, 130, 80, 110, 50, 110);
    local section = c.cloneSection(Rect(20, 10, 30, 20));
    section.flipVertically();
    expect("DrawSubImageQuad corners", frameShows(Rect(50, 110, 30, 20), section), true);
    ShowFrame();
    DrawSubImageQuad(t, Rect(90, 0, 11, 5), 0, 0, 10, 0, 10, 10, 0, 10);
    expect("DrawSubImageQuad outside draws nothing", allPixels(CloneFrame(Rect(0, 0, 12, 12)), BLACK), true);

    ShowFrame();
    DrawTexturedTriangle(t, 0, 0, 100, 0, 0, 50, 10, 10, 110, 10, 10, 60);
    local f = CloneFrame(Rect(10, 10, 100, 50));
    expect("DrawTexturedTriangle texels", f.getPixel(5, 5) + " " + f.getPixel(40, 20) + " " + f.getPixel(1, 45),
           c.getPixel(5, 5) + " " + c.getPixel(40, 20) + " " + c.getPixel(1, 45));
    expect("DrawTexturedTriangle outside", f.getPixel(90, 45), BLACK);
    // Texture coordinates beyond the 128 x 64 texture wrap around.
    DrawTexturedTriangle(t, 128, 64, 228, 64, 128, 114, 150, 10, 250, 10, 150, 60);
    local w = CloneFrame(Rect(150, 10, 100, 50));
    expect("wrapped texels", w.getPixel(5, 5) + " " + w.getPixel(30, 12), c.getPixel(5, 5) + " " + c.getPixel(30, 12));
    // Between the image and the texture's edge lie opaque black texels.
    ShowFrame();
    DrawRect(Rect(0, 100, 60, 60), WHITE);
    DrawTexturedTriangle(t, 100, 0, 128, 0, 100, 28, 0, 100, 56, 100, 0, 156);
    expect("padding is opaque black", CloneFrame(Rect(5, 105, 1, 1)).getPixel(0, 0), BLACK);
    expect("white around it", CloneFrame(Rect(58, 150, 1, 1)).getPixel(0, 0), WHITE);
}

function masks() {
    local white = Canvas(8, 8);
    white.fill(WHITE);
    local t = Texture(white);
    ShowFrame();
    DrawImage(t, 0, 0, RED);
    DrawImage(t, 10, 0, CreateColor(255, 255, 255, 0));
    DrawImage(t, 20, 0, -1);
    DrawSubImage(t, Rect(0, 0, 4, 4), 30, 0, GREEN);
    DrawImageQuad(t, 40, 0, 48, 0, 48, 8, 40, 8, BLUE);
    DrawSubImageQuad(t, Rect(0, 0, 8, 8), 50, 0, 58, 0, 58, 8, 50, 8, YELLOW);
    DrawTexturedTriangle(t, 0, 0, 8, 0, 0, 8, 60, 0, 68, 0, 60, 8, RED);
    local f = CloneFrame(Rect(0, 0, 70, 8));
    expect("mask multiplies", f.getPixel(4, 4), RED);
    expect("transparent mask draws nothing", f.getPixel(14, 4), BLACK);
    expect("white mask", f.getPixel(24, 4), WHITE);
    expect("sub image mask", f.getPixel(31, 1), GREEN);
    expect("quad mask", f.getPixel(44, 4), BLUE);
    expect("sub quad mask", f.getPixel(54, 4), YELLOW);
    expect("triangle mask", f.getPixel(61, 1), RED);

    local halfAlpha = Canvas(4, 4);
    halfAlpha.fill(CreateColor(255, 255, 255, 128));
    DrawImage(Texture(halfAlpha), 0, 10);
    local p = CloneFrame(Rect(1, 11, 1, 1)).getPixel(0, 0);
    expect("texel alpha blends", UnpackRed(p) >= 126 && UnpackRed(p) <= 130, true);
}

// Coordinates at the ends of the integer range are drawn (or refused) without harm.
function extremes() {
    local c = pattern(4, 4);
    local t = Texture(c);
    local big = 2147483647, small = -2147483647 - 1;
    local values = [big, small, -1, 0];
    foreach (a in values)
        foreach (b in values) {
            DrawImage(t, a, b);
            DrawSubImage(t, Rect(a, b, a, b), b, a);
            DrawSubImage(t, Rect(0, 0, 2, 2), a, b);
            DrawImageQuad(t, a, b, b, a, a, a, b, b);
            DrawSubImageQuad(t, Rect(1, 1, 2, 2), a, b, b, a, a, a, b, b, RED);
            DrawTexturedTriangle(t, a, b, b, a, a, a, 0, 0, 5, 0, 0, 5);
            try { t.updatePixels(Canvas(1, 1), Rect(a, b, 1, 1)); } catch (e) {}
        }
    expect("texture unchanged", sameCanvas(t.createCanvas(), c), true);
}

// label, call, debug name, message
function errors() {
    local c = Canvas(2, 2);
    local t = Texture(c);
    local r = Rect(0, 0, 1, 1);
    local bare = Texture.instance();
    local env = "Invalid type of environment object, expected a Texture instance";
    local cases = [
        ["ctor count", @() Texture(), "Texture.constructor", "Invalid number of arguments (0), expected 1"],
        ["ctor type", @() Texture("x"), "Texture.constructor", "Invalid argument 1 'canvas', expected a Canvas instance"],
        ["ctor texture", @() Texture(t), "Texture.constructor", "Invalid argument 1 'canvas', expected a Canvas instance"],
        ["ctor bare canvas", @() Texture(Canvas.instance()), "Texture.constructor", "Invalid argument 1 'canvas', expected a Canvas instance"],
        ["Load count", @() Texture.Load("a", "b"), "Texture.Load", "Invalid number of arguments (2), expected 1"],
        ["LoadFromStream type", @() Texture.LoadFromStream("a"), "Texture.LoadFromStream", "Invalid argument 1 'stream', expected a Stream instance"],
        ["updatePixels count", @() t.updatePixels(), "Texture.updatePixels", "Invalid number of arguments (0), expected at least 1"],
        ["updatePixels type", @() t.updatePixels(5), "Texture.updatePixels", "Invalid argument 1 'new_pixels', expected a Canvas instance"],
        ["updatePixels rect type", @() t.updatePixels(c, 5), "Texture.updatePixels", "Invalid argument 2 'dst_rect', expected a Rect instance"],
        ["get type", @() t[0], "Texture._get", "Invalid argument 1 'index', expected a string"],
        ["bare width", @() bare.width, "Texture._get", env],
        ["bare createCanvas", @() bare.createCanvas(), "Texture.createCanvas", env],
        ["bare updatePixels", @() bare.updatePixels(c), "Texture.updatePixels", env],
        ["bare typeof", @() typeof bare, "Texture._typeof", env],
        ["bare tostring", @() "" + bare, "Texture._tostring", env],
        ["other this", @() Texture.createCanvas.call(c), "Texture.createCanvas", env],
        ["DrawImage count", @() DrawImage(t, 0), "DrawImage", "Invalid number of arguments (2), expected at least 3"],
        ["DrawImage image", @() DrawImage(c, 0, 0), "DrawImage", "Invalid argument 1 'image', expected a Texture instance"],
        ["DrawImage bare", @() DrawImage(bare, 0, 0), "DrawImage", "Invalid argument 1 'image', expected a Texture instance"],
        ["DrawImage y", @() DrawImage(t, 0, "0"), "DrawImage", "Invalid argument 3 'y', expected a integer"],
        ["DrawImage mask", @() DrawImage(t, 0, 0, "m"), "DrawImage", "Invalid argument 4 'mask', expected a integer"],
        ["DrawSubImage count", @() DrawSubImage(t, r, 0), "DrawSubImage", "Invalid number of arguments (3), expected at least 4"],
        ["DrawSubImage rect", @() DrawSubImage(t, 1, 0, 0), "DrawSubImage", "Invalid argument 2 'src_rect', expected a Rect instance"],
        ["DrawSubImage mask", @() DrawSubImage(t, r, 0, 0, null), "DrawSubImage", "Invalid argument 5 'mask', expected a integer"],
        ["DrawImageQuad count", @() DrawImageQuad(t, 0, 0, 0, 0, 0, 0, 0), "DrawImageQuad", "Invalid number of arguments (8), expected at least 9"],
        ["DrawImageQuad image", @() DrawImageQuad(r, 0, 0, 0, 0, 0, 0, 0, 0), "DrawImageQuad", "Invalid argument 1 'image', expected a Texture instance"],
        ["DrawImageQuad y4", @() DrawImageQuad(t, 0, 0, 0, 0, 0, 0, 0, "y"), "DrawImageQuad", "Invalid argument 9 'y4', expected a integer"],
        ["DrawImageQuad mask", @() DrawImageQuad(t, 0, 0, 0, 0, 0, 0, 0, 0, []), "DrawImageQuad", "Invalid argument 10 'mask', expected a integer"],
        ["DrawSubImageQuad count", @() DrawSubImageQuad(t, r, 0, 0, 0, 0, 0, 0, 0), "DrawSubImageQuad", "Invalid number of arguments (9), expected at least 10"],
        ["DrawSubImageQuad rect", @() DrawSubImageQuad(t, t, 0, 0, 0, 0, 0, 0, 0, 0), "DrawSubImageQuad", "Invalid argument 2 'src_rect', expected a Rect instance"],
        ["DrawSubImageQuad x1", @() DrawSubImageQuad(t, r, "x", 0, 0, 0, 0, 0, 0, 0), "DrawSubImageQuad", "Invalid argument 3 'x1', expected a integer"],
        ["DrawSubImageQuad mask", @() DrawSubImageQuad(t, r, 0, 0, 0, 0, 0, 0, 0, 0, "m"), "DrawSubImageQuad", "Invalid argument 11 'mask', expected a integer"],
        ["DrawTexturedTriangle count", @() DrawTexturedTriangle(t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "DrawTexturedTriangle", "Invalid number of arguments (12), expected at least 13"],
        ["DrawTexturedTriangle tex", @() DrawTexturedTriangle(c, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), "DrawTexturedTriangle", "Invalid argument 1 'tex', expected a Texture instance"],
        ["DrawTexturedTriangle ty3", @() DrawTexturedTriangle(t, 0, 0, 0, 0, 0, "t", 0, 0, 0, 0, 0, 0), "DrawTexturedTriangle", "Invalid argument 7 'ty3', expected a integer"],
        ["DrawTexturedTriangle y3", @() DrawTexturedTriangle(t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "y"), "DrawTexturedTriangle", "Invalid argument 13 'y3', expected a integer"],
        ["DrawTexturedTriangle mask", @() DrawTexturedTriangle(t, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "m"), "DrawTexturedTriangle", "Invalid argument 14 'mask', expected a integer"]];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
}

function main() {
    OpenWindow(320, 240, false);
    basics();
    updates();
    loading();
    payload();
    drawing();
    masks();
    extremes();
    errors();
    finish();
}
