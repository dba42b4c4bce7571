// Canvases and textures written with DumpObject and read back with LoadObject.

function blobBytes(b) {
    local text = "";
    foreach (i, value in b) text += (i > 0 ? " " : "") + value;
    return text;
}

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

// The marker of an instance and its type tag, little-endian.
function instanceHead(tag) {
    return "180 248 155 216 " + (tag & 255) + " " + (tag >> 8) + " 0 0";
}

// A damaged save: the payload of a pixel class declaring width x height and holding only one
// pixel. Read from a blob, or from a file when file is given.
function damagedPixels(name, tag, width, height, file = null) {
    local b = Blob();
    b.writeNumber('i', 0xD89BF8B4);
    b.writeNumber('i', tag);
    b.writeNumber('i', name.len());
    b.writeString(name);
    b.writeNumber('i', width);
    b.writeNumber('i', height);
    b.write(Blob(4, 255));
    b.seek(0);
    if (file == null) return b;
    local out = File.Open(file, File.OUT);
    out.write(b);
    out.close();
    return File.Open(file);
}

// Whatever the size it declares, a payload without its pixels fails as a script error the
// game can catch (a size beyond the canvas limit used to end the game as out of memory).
function damagedSizes(name, tag) {
    foreach (size in [[65535, 65535], [30000, 30000], [2, 1], [1, 1073741824]]) {
        local what = name + " " + size[0] + "x" + size[1];
        expectError(what, @() LoadObject(damagedPixels(name, tag, size[0], size[1])), "LoadObject",
                    "Error deserializing");
        expectError(what + " in a file", @() LoadObject(damagedPixels(name, tag, size[0], size[1], "damaged.bin")),
                    "LoadObject", "Error deserializing");
        local payload = damagedPixels(name, tag, size[0], size[1]);
        payload.seek(12 + name.len());
        expectError(what + " by _load", @() getroottable()[name]._load(payload), name + "._load", "Read error");
    }
}

function canvases() {
    local c = numbered(4, 3);
    local b = Blob();
    DumpObject(c, b);
    b.seek(0);
    expect("canvas head", blobBytes(b.read(18)), instanceHead(200) + " 6 0 0 0 67 97 110 118 97 115");
    b.seek(0);
    local back = LoadObject(b);
    expect("canvas type", typeof back, "Canvas");
    expect("canvas equal", sameCanvas(back, c), true);
    expect("canvas is a copy", back != c, true);

    // Inside containers, next to other values.
    local data = Blob();
    DumpObject({name = "level", tiles = [numbered(2, 2), numbered(1, 5)], n = 3}, data);
    data.seek(0);
    local t = LoadObject(data);
    expect("table of canvases", t.name + " " + t.n + " " + t.tiles.len(), "level 3 2");
    expect("first tile", sameCanvas(t.tiles[0], numbered(2, 2)), true);
    expect("second tile", sameCanvas(t.tiles[1], numbered(1, 5)), true);

    // A damaged payload cannot be read back.
    local bad = Blob();
    DumpObject(numbered(2, 2), bad);
    bad.seek(18);
    bad.writeNumber('i', -2);
    bad.seek(0);
    expectError("damaged canvas", @() LoadObject(bad), "LoadObject", "Error deserializing");
    local cut = Blob();
    cut.write(b, 0, 30);
    cut.seek(0);
    expectError("truncated canvas", @() LoadObject(cut), "LoadObject", "Error deserializing");
    damagedSizes("Canvas", 200);

    // A derived class saved through Canvas's own _dump could not be read back.
    local derived = (class extends Canvas {})(2, 2);
    local out = Blob();
    expectError("derived canvas", @() DumpObject(derived, out), "DumpObject", "Error serializing");
    expectError("derived canvas in an array", @() DumpObject([1, derived], Blob()), "DumpObject",
                "Error serializing");
    expect("derived canvas writes nothing", out.getSize(), 0);
}

function texturesWithoutWindow() {
    local b = Blob();
    // The texture's payload is the canvas's with another name: build one by hand.
    b.writeNumber('i', 0xD89BF8B4);
    b.writeNumber('i', 400);
    b.writeNumber('i', 7);
    b.write(Blob.FromString("Texture"));
    b.writeNumber('i', 1);
    b.writeNumber('i', 1);
    b.write(Blob(4, 255));
    b.seek(0);
    expectError("texture without window", @() LoadObject(b), "LoadObject", "Error deserializing");
    damagedSizes("Texture", 400);
}

function textures() {
    OpenWindow(64, 64, false);
    local c = numbered(5, 3);
    local t = Texture(c);
    local patch = Canvas(2, 1);
    patch.fill(RED);
    t.updatePixels(patch, Rect(3, 2, 2, 1));
    local b = Blob();
    DumpObject(t, b);
    b.seek(0);
    expect("texture head", blobBytes(b.read(19)), instanceHead(400) + " 7 0 0 0 84 101 120 116 117 114 101");
    b.seek(0);
    local back = LoadObject(b);
    c.setPixel(3, 2, RED);
    c.setPixel(4, 2, RED);
    expect("texture type", typeof back, "Texture");
    expect("texture size", back.width + "x" + back.height, "5x3");
    expect("texture pixels include updates", sameCanvas(back.createCanvas(), c), true);
    damagedSizes("Texture", 400);

    local derived = (class extends Texture {})(numbered(2, 2));
    local out = Blob();
    expectError("derived texture", @() DumpObject(derived, out), "DumpObject", "Error serializing");
    expect("derived texture writes nothing", out.getSize(), 0);
}

function main() {
    canvases();
    texturesWithoutWindow();
    textures();
    finish();
}
