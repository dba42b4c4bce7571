// Script class Canvas without a window: pixels, properties, iteration, copies, image files,
// streams, the serialised payload and every argument error.

function pixelList(c) {
    local text = "";
    foreach (i, value in c) text += (i > 0 ? " " : "") + value;
    return text;
}

function blobBytes(b) {
    local text = "";
    foreach (i, value in b) text += (i > 0 ? " " : "") + value;
    return text;
}

function fromBytes(list) {
    local b = Blob(list.len());
    foreach (i, value in list) b[i] = value;
    return b;
}

// A canvas whose pixel i is (i, 2i, 3i, 255 - i).
function numbered(w, h) {
    local c = Canvas(w, h);
    for (local i = 0; i < w * h; i++) c[i] = CreateColor(i, 2 * i, 3 * i, 255 - i);
    return c;
}

function sameCanvas(a, b) {
    if (a.width != b.width || a.height != b.height) return false;
    foreach (i, value in a)
        if (b[i] != value) return false;
    return true;
}

function fileBytes(name, count) {
    local f = File.Open(name, File.IN);
    local b = f.read(count);
    f.close();
    return blobBytes(b);
}

function creation() {
    local c = Canvas(2, 2);
    expect("new is black", pixelList(c), "255 255 255 255");
    expect("width", c.width, 2);
    expect("height", c.height, 2);
    expect("typeof", typeof c, "Canvas");
    expect("blue from bytes", Canvas(1, 1, fromBytes([0, 0, 255, 255])).getPixel(0, 0), BLUE);
    local fromBlob = Canvas(2, 1, fromBytes([1, 2, 3, 4, 250, 251, 252, 253]));
    expect("bytes in pixel order", fromBlob.getPixel(1, 0), CreateColor(250, 251, 252, 253));
    expect("float sizes truncate", Canvas(2.9, 1.5).width, 2);
    expect("extra arguments ignored", Canvas(1, 1, Blob(4), 7).width, 1);
}

function pixels() {
    local c = Canvas(2, 2);
    c.setPixel(0, 0, BLUE);
    expect("blue bytes", blobBytes(c.getPixels()), "0 0 255 255 0 0 0 255 0 0 0 255 0 0 0 255");
    expect("blue back", c.getPixel(0, 0), 65535);
    c.setPixel(1, 0, WHITE);
    expect("white is -1", c.getPixel(1, 0), -1);
    c.setPixelByIndex(3, RED);
    expect("by index", c.getPixel(1, 1), RED);
    expect("index read", c.getPixelByIndex(3), RED);
    c[2] = YELLOW;
    expect("[] write", c.getPixel(0, 1), YELLOW);
    expect("[] read", c[1], WHITE);
    local wide = Canvas(3, 2);
    wide.setPixel(2, 1, GREEN);
    expect("index 5 is (2, 1)", wide[5], GREEN);
    expect("getPixels size", Canvas(2, 1).getPixels().getSize(), 8);
    c.fill(CreateColor(1, 2, 3, 4));
    expect("fill", pixelList(c), "16909060 16909060 16909060 16909060");
}

function iteration() {
    local seen = [];
    foreach (i, value in numbered(3, 2)) seen.append(i);
    expect("foreach indices", seen.len() + " " + seen[0] + " " + seen[5], "6 0 5");
    local c = numbered(3, 2);
    local values = true;
    foreach (i, value in c) values = values && value == c.getPixelByIndex(i);
    expect("foreach values", values, true);
}

function copies() {
    local c = numbered(2, 2);
    local d = clone c;
    expect("clone equal", sameCanvas(c, d), true);
    d.setPixel(0, 0, RED);
    expect("clone independent", c.getPixel(0, 0) != RED, true);

    local four = numbered(4, 4);
    local s = four.cloneSection(Rect(1, 1, 10, 10));
    expect("clipped section size", s.width + "x" + s.height, "3x3");
    expect("clipped section first", s.getPixel(0, 0), four.getPixel(1, 1));
    expect("clipped section last", s.getPixel(2, 2), four.getPixel(3, 3));
    local t = four.cloneSection(Rect(2, 1, 4, 9));
    expect("section 2x3", t.width + "x" + t.height, "2x3");
    expect("section corner", t.getPixel(1, 2), four.getPixel(3, 3));
    local one = four.cloneSection(Rect(0, 0, 1, 1));
    expect("section 1x1", one.width + "x" + one.height + " " + one[0], "1x1 " + four[0]);
    s.setPixel(0, 0, RED);
    expect("section independent", four.getPixel(1, 1) != RED, true);
}

function reshaping() {
    local c = Canvas(2, 2);
    c.setPixel(0, 0, RED);
    c.setPixel(1, 0, GREEN);
    c.setPixel(0, 1, BLUE);
    c.resize(3, 1);
    expect("resize keeps top-left", pixelList(c), RED + " " + GREEN + " " + BLACK);
    c.resize(2, 2);
    expect("regrown row is black", pixelList(c), RED + " " + GREEN + " " + BLACK + " " + BLACK);
    c.resize(2, 2);
    expect("same size", c.width + "x" + c.height, "2x2");

    local f = numbered(3, 3);
    local g = clone f;
    g.flipVertically();
    expect("flipV row 0", g.getPixel(1, 0), f.getPixel(1, 2));
    expect("flipV middle", g.getPixel(2, 1), f.getPixel(2, 1));
    g.flipVertically();
    expect("flipV twice", sameCanvas(f, g), true);
    g.flipHorizontally();
    expect("flipH", g.getPixel(0, 2) + " " + g.getPixel(1, 2), f.getPixel(2, 2) + " " + f.getPixel(1, 2));
    local thin = numbered(1, 3);
    local thinCopy = clone thin;
    thin.flipHorizontally();
    expect("flipH width 1", sameCanvas(thin, thinCopy), true);
}

function describing() {
    local c = Canvas(2, 3);
    local text = c.tostring();
    expect("tostring start", text.find("<Canvas instance at ") == 0, true);
    expect("tostring end", endsWith(text, " (width = 2, height = 3)>"), true);
    expect("tostring address differs", text != Canvas(2, 3).tostring(), true);
}

function imageFiles() {
    local png = Canvas.Load("images/rgba_3x2.png");
    expect("png size", png.width + "x" + png.height, "3x2");
    expect("png pixels", pixelList(png),
           CreateColor(10, 20, 30, 255) + " " + CreateColor(40, 50, 60, 128) + " " +
           CreateColor(70, 80, 90, 0) + " " + CreateColor(100, 110, 120, 255) + " " +
           CreateColor(130, 140, 150, 1) + " " + CreateColor(250, 251, 252, 253));
    local rgb = Canvas.Load("/data/images/rgb_2x2.png");
    expect("rgb gets opaque alpha", pixelList(rgb), RED + " " + GREEN + " " + BLUE + " " +
           CreateColor(9, 8, 7));

    local c = numbered(5, 4);
    c.save("saved.png");
    expect("save and load", sameCanvas(Canvas.Load("saved.png"), c), true);
    c.save("saved.bmp");
    expect("any extension is png", fileBytes("saved.bmp", 8), "137 80 78 71 13 10 26 10");
    expect("bmp name loads", sameCanvas(Canvas.Load("saved.bmp"), c), true);

    local out = File.Open("stream.png", File.OUT);
    c.saveToStream(out);
    out.close();
    expect("saveToStream file", sameCanvas(Canvas.Load("stream.png"), c), true);
    local b = Blob();
    c.saveToStream(b);
    b.seek(0);
    expect("blob round trip", sameCanvas(Canvas.LoadFromStream(b), c), true);
    local input = File.Open("saved.png", File.IN);
    expect("LoadFromStream file", sameCanvas(Canvas.LoadFromStream(input), c), true);
    input.close();
}

// What a damaged or hostile image file must give: a script error, never a crash.
function hostileImages() {
    local good = Blob();
    numbered(8, 8).saveToStream(good);
    local truncated = Blob();
    truncated.write(good, 0, 45);
    local flipped = Blob();
    flipped.write(good);
    for (local i = 40; i < good.getSize() - 12; i++) flipped[i] = flipped[i] ^ 0x5A;
    local cases = [
        ["not an image", "images/not_an_image.png"],
        ["declares 100000 x 100000", "images/huge_dims.png"],
        ["declares width 0", "images/zero_width.png"]];
    foreach (row in cases)
        expectError("file " + row[0], @() Canvas.Load(row[1]), "Canvas.Load", "Could not load image");
    local streams = [["empty blob", Blob()], ["truncated png", truncated],
                     ["scrambled data", flipped], ["png signature only", fromBytes([137, 80, 78, 71, 13, 10, 26, 10])]];
    foreach (row in streams) {
        row[1].seek(0);
        expectError("stream " + row[0], @() Canvas.LoadFromStream(row[1]), "Canvas.LoadFromStream",
                    "Could not load image");
    }
}

function paths() {
    local c = Canvas(1, 1);
    local names = ["../outside.png", "/tmp/outside.png", "/data/../outside.png", "~/x.png",
                   "no_such_dir/x.png"];
    foreach (name in names)
        expectError("save " + name, @() c.save(name), "Canvas.save", "Could not open file");
    expectError("load missing", @() Canvas.Load("missing.png"), "Canvas.Load", "Could not open file");
    expectError("load outside", @() Canvas.Load("../engine.log"), "Canvas.Load", "Could not open file");
    // A name is never cut at a zero byte: the whole name is refused.
    expectError("save zero byte", @() c.save("zero.png\x00.txt"), "Canvas.save", "Could not open file");
    expect("zero byte saved nothing", DoesFileExist("zero.png"), false);
    expectError("load zero byte", @() Canvas.Load("images/rgb_2x2.png\x00.txt"), "Canvas.Load", "Could not open file");
}

function streams() {
    local c = Canvas(1, 1);
    local readOnly = File.Open("saved.png", File.IN);
    expectError("saveToStream IN", @() c.saveToStream(readOnly), "Canvas.saveToStream", "Invalid stream");
    readOnly.close();
    expectError("saveToStream closed", @() c.saveToStream(readOnly), "Canvas.saveToStream", "Invalid stream");
    local writeOnly = File.Open("w.png", File.OUT);
    expectError("LoadFromStream OUT", @() Canvas.LoadFromStream(writeOnly), "Canvas.LoadFromStream",
                "Invalid stream");
    writeOnly.close();
}

function payload() {
    local c = numbered(3, 2);
    local b = Blob();
    Canvas._dump(c, b);
    expect("payload size", b.getSize(), 4 + 6 + 4 + 4 + 24);
    b.seek(0);
    local head = b.read(18);
    expect("payload head", blobBytes(head), "6 0 0 0 67 97 110 118 97 115 3 0 0 0 2 0 0 0");
    expect("payload pixels", blobBytes(b.read(8)), "0 0 0 255 1 2 3 254");
    b.seek(10);
    local back = Canvas._load(b);
    expect("payload round trip", sameCanvas(back, c), true);
    expect("payload stream at end", b.tell(), b.getSize());

    local bad = Blob();
    bad.writeNumber('i', -2);
    bad.writeNumber('i', -3);
    bad.seek(0);
    expectError("negative dimensions", @() Canvas._load(bad), "Canvas._load", "Invalid dimensions");
    local zero = Blob();
    zero.writeNumber('i', 4);
    zero.writeNumber('i', 0);
    zero.seek(0);
    expectError("zero height", @() Canvas._load(zero), "Canvas._load", "Invalid dimensions");
    local shortHead = fromBytes([2, 0, 0, 0, 2]);
    expectError("short height", @() Canvas._load(shortHead), "Canvas._load", "Read error");
    local shortPixels = Blob();
    shortPixels.writeNumber('i', 2);
    shortPixels.writeNumber('i', 2);
    shortPixels.write(Blob(15));
    shortPixels.seek(0);
    expectError("short pixels", @() Canvas._load(shortPixels), "Canvas._load", "Read error");
    // Within the pixel limit but far beyond the data: refused before any allocation.
    local hostile = Blob();
    hostile.writeNumber('i', 30000);
    hostile.writeNumber('i', 30000);
    hostile.write(Blob(64));
    hostile.seek(0);
    expectError("huge dimensions, little data", @() Canvas._load(hostile), "Canvas._load", "Read error");

    local readOnly = File.Open("saved.png", File.IN);
    expectError("dump to IN", @() Canvas._dump(c, readOnly), "Canvas._dump", "Invalid output stream");
    readOnly.close();
    local writeOnly = File.Open("w.bin", File.OUT);
    expectError("load from OUT", @() Canvas._load(writeOnly), "Canvas._load", "Invalid input stream");
    writeOnly.close();
    expectError("dump count", @() Canvas._dump(c), "Canvas._dump",
                "Invalid number of arguments (1), expected 2");
    expectError("dump instance", @() Canvas._dump(Rect(0, 0, 1, 1), b), "Canvas._dump",
                "Invalid argument 1 'instance', expected a Canvas instance");
    expectError("dump stream", @() Canvas._dump(c, 5), "Canvas._dump",
                "Invalid argument 2 'stream', expected a Stream instance");
    expectError("load stream", @() Canvas._load("x"), "Canvas._load",
                "Invalid argument 1 'stream', expected a Stream instance");
}

function missingMembers() {
    local c = Canvas(2, 2);
    expectMissing("index 4", @() c[4]);
    expectMissing("index -1", @() c[-1]);
    expectMissing("unknown name", @() c.depth);
    expectMissing("write index 4", function() { c[4] = RED; });
    expectMissing("write index -1", function() { c[-1] = RED; });
}

// label, call, debug name, message
function argumentErrors() {
    local c = Canvas(2, 2);
    local b = Blob(15);
    local bare = Canvas.instance();
    local env = "Invalid type of environment object, expected a Canvas instance";
    local cases = [
        ["ctor count", @() Canvas(1), "Canvas.constructor", "Invalid number of arguments (1), expected at least 2"],
        ["ctor width type", @() Canvas("2", 2), "Canvas.constructor", "Invalid argument 1 'width', expected a integer"],
        ["ctor height type", @() Canvas(2, null), "Canvas.constructor", "Invalid argument 2 'height', expected a integer"],
        ["ctor pixels type", @() Canvas(2, 2, "x"), "Canvas.constructor", "Invalid argument 3 'pixels', expected a Blob instance"],
        ["ctor pixels before width", @() Canvas(0, 2, 5), "Canvas.constructor", "Invalid argument 3 'pixels', expected a Blob instance"],
        ["ctor width 0", @() Canvas(0, 5), "Canvas.constructor", "Invalid width"],
        ["ctor width -1", @() Canvas(-1, 5), "Canvas.constructor", "Invalid width"],
        ["ctor height 0", @() Canvas(5, 0), "Canvas.constructor", "Invalid height"],
        ["ctor pixels 15", @() Canvas(2, 2, b), "Canvas.constructor", "Invalid pixels"],
        ["ctor pixels 17", @() Canvas(2, 2, Blob(17)), "Canvas.constructor", "Invalid pixels"],
        ["ctor pixels wrap", @() Canvas(65536, 65536, Blob(0)), "Canvas.constructor", "Invalid pixels"],
        ["Load count", @() Canvas.Load(), "Canvas.Load", "Invalid number of arguments (0), expected 1"],
        ["Load type", @() Canvas.Load(1), "Canvas.Load", "Invalid argument 1 'filename', expected a string"],
        ["LoadFromStream type", @() Canvas.LoadFromStream(c), "Canvas.LoadFromStream", "Invalid argument 1 'stream', expected a Stream instance"],
        ["save count", @() c.save("a", "b"), "Canvas.save", "Invalid number of arguments (2), expected 1"],
        ["save type", @() c.save(3), "Canvas.save", "Invalid argument 1 'filename', expected a string"],
        ["saveToStream type", @() c.saveToStream("x"), "Canvas.saveToStream", "Invalid argument 1 'stream', expected a Stream instance"],
        ["cloneSection count", @() c.cloneSection(), "Canvas.cloneSection", "Invalid number of arguments (0), expected 1"],
        ["cloneSection type", @() c.cloneSection(Vec2(1, 1)), "Canvas.cloneSection", "Invalid argument 1 'section', expected a Rect instance"],
        ["cloneSection outside", @() Canvas(4, 4).cloneSection(Rect(10, 10, 2, 2)), "Canvas.cloneSection", "Could not clone section"],
        ["cloneSection left", @() c.cloneSection(Rect(-5, 0, 3, 2)), "Canvas.cloneSection", "Could not clone section"],
        ["cloneSection empty", @() c.cloneSection(Rect(0, 0, 0, 0)), "Canvas.cloneSection", "Could not clone section"],
        ["getPixel count", @() c.getPixel(0), "Canvas.getPixel", "Invalid number of arguments (1), expected 2"],
        ["getPixel type", @() c.getPixel(0, "y"), "Canvas.getPixel", "Invalid argument 2 'y', expected a integer"],
        ["getPixel x 2", @() c.getPixel(2, 0), "Canvas.getPixel", "Invalid x"],
        ["getPixel y -1", @() c.getPixel(0, -1), "Canvas.getPixel", "Invalid y"],
        ["getPixel x first", @() c.getPixel(5, -1), "Canvas.getPixel", "Invalid x"],
        ["setPixel count", @() c.setPixel(0, 0), "Canvas.setPixel", "Invalid number of arguments (2), expected 3"],
        ["setPixel color type", @() c.setPixel(0, 0, "red"), "Canvas.setPixel", "Invalid argument 3 'color', expected a integer"],
        ["setPixel type before range", @() c.setPixel(9, 0, "red"), "Canvas.setPixel", "Invalid argument 3 'color', expected a integer"],
        ["setPixel x", @() c.setPixel(-1, 0, RED), "Canvas.setPixel", "Invalid x"],
        ["setPixel y", @() c.setPixel(0, 2, RED), "Canvas.setPixel", "Invalid y"],
        ["getPixelByIndex 4", @() c.getPixelByIndex(4), "Canvas.getPixelByIndex", "Invalid index"],
        ["getPixelByIndex -1", @() c.getPixelByIndex(-1), "Canvas.getPixelByIndex", "Invalid index"],
        ["getPixelByIndex type", @() c.getPixelByIndex(true), "Canvas.getPixelByIndex", "Invalid argument 1 'index', expected a integer"],
        ["setPixelByIndex count", @() c.setPixelByIndex(1), "Canvas.setPixelByIndex", "Invalid number of arguments (1), expected 2"],
        ["setPixelByIndex color", @() c.setPixelByIndex(1, []), "Canvas.setPixelByIndex", "Invalid argument 2 'color', expected a integer"],
        ["setPixelByIndex range", @() c.setPixelByIndex(4, RED), "Canvas.setPixelByIndex", "Invalid index"],
        ["resize count", @() c.resize(1), "Canvas.resize", "Invalid number of arguments (1), expected 2"],
        ["resize width", @() c.resize(0, 1), "Canvas.resize", "Invalid width"],
        ["resize height", @() c.resize(1, -4), "Canvas.resize", "Invalid height"],
        ["fill count", @() c.fill(), "Canvas.fill", "Invalid number of arguments (0), expected 1"],
        ["fill type", @() c.fill("red"), "Canvas.fill", "Invalid argument 1 'color', expected a integer"],
        ["get key type", @() c[true], "Canvas._get", "Invalid argument 1 'index', expected a string"],
        ["get float key", @() c[1.0], "Canvas._get", "Invalid argument 1 'index', expected a string"],
        ["set string key", function() { c.width = 3; }, "Canvas._set", "Invalid argument 1 'index', expected a integer"],
        ["set value type", function() { c[0] = "red"; }, "Canvas._set", "Invalid argument 2 'value', expected a integer"],
        ["bare getPixel", @() bare.getPixel(0, 0), "Canvas.getPixel", env],
        ["bare width", @() bare.width, "Canvas._get", env],
        ["bare tostring", @() "" + bare, "Canvas._tostring", env],
        ["bare typeof", @() typeof bare, "Canvas._typeof", env],
        ["bare foreach", function() { foreach (i, v in bare) {} }, "Canvas._nexti", env],
        ["other this", @() Canvas.fill.call(Blob(4), RED), "Canvas.fill", env],
        ["null this", @() Canvas.flipVertically.call(null), "Canvas.flipVertically", env],
        ["save env", @() Canvas.save.call(Rect(0, 0, 1, 1), 5), "Canvas.save", env],
        ["getPixels env", @() Canvas.getPixels.call(bare), "Canvas.getPixels", env]];
    foreach (row in cases) expectError(row[0], row[1], row[2], row[3]);
    expect("failed calls change nothing", pixelList(c), "255 255 255 255");
}

function main() {
    creation();
    pixels();
    iteration();
    copies();
    reshaping();
    describing();
    imageFiles();
    hostileImages();
    paths();
    streams();
    payload();
    missingMembers();
    argumentErrors();
    finish();
}
