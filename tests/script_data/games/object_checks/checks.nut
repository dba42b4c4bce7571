function hex(b) {
    local text = "";
    foreach (i, v in b) text += (i > 0 ? " " : "") + format("%02X", v);
    return text;
}
function dumped(value) {
    local b = Blob();
    DumpObject(value, b);
    return hex(b);
}
function bytes(list) {
    local b = Blob(list.len());
    foreach (i, v in list) b[i] = v;
    return b;
}
function roundTrip(value) {
    local b = Blob();
    DumpObject(value, b);
    b.seek(0);
    return LoadObject(b);
}

// A Rect with a kind, saved by its own _dump and _load under its own name.
class Tile extends Rect {
    kind = null;
    constructor(x, y, k) {
        base.constructor(x, y, 1, 1);
        kind = k;
    }
    static function _dump(tile, stream) {
        stream.writeNumber('i', 4);
        stream.writeString("Tile");
        stream.writeNumber('i', tile.x);
        stream.writeNumber('i', tile.y);
        DumpObject(tile.kind, stream);
    }
    static function _load(stream) {
        local x = stream.readNumber('i');
        local y = stream.readNumber('i');
        return Tile(x, y, LoadObject(stream));
    }
}

function main() {
    expect("integer 1", dumped(1), "ED BA 14 D2 01 00 00 00");
    expect("string abc", dumped("abc"), "6D 32 C3 8B 03 00 00 00 61 62 63");
    expect("empty array", dumped([]), "A8 00 92 C8 00 00 00 00");
    expect("null", dumped(null), "86 DF 9E 6A");
    expect("true false", dumped(true) + " " + dumped(false), "5F 1F 01 57 4E F1 A5 92");
    expect("float", dumped(1.0), "C7 F0 8F 39 00 00 80 3F");
    expect("rect", dumped(Rect(1, 2, 3, 4)),
           "B4 F8 9B D8 2C 01 00 00 04 00 00 00 52 65 63 74 01 00 00 00 02 00 00 00 03 00 00 00 05 00 00 00");

    expect("empty array back", roundTrip([]).len(), 0);
    local r = roundTrip(Rect(1, 2, 3, 4));
    expect("rect back", typeof r + " " + r.x + " " + r.y + " " + r.width + " " + r.height, "Rect 1 2 3 4");
    local original = Rect(5, 6, 7, 8);
    expect("rect is new", roundTrip(original) == original, false);
    local vec = roundTrip(Vec2(0.5, -2.0));
    expect("vec2 back", typeof vec + " " + vec.x + " " + vec.y, "Vec2 0.5 -2");
    local blob = roundTrip(Blob.FromString("payload"));
    expect("blob back", typeof blob + " " + blob.toString(), "Blob payload");
    expect("empty blob back", roundTrip(Blob()).getSize(), 0);
    local keyed = roundTrip({[1] = "one", [2] = "two", name = [1.5, null, {deep = true}]});
    expect("integer keys", keyed[1] + keyed[2], "onetwo");
    expect("mixed", keyed.name[0] + " " + (keyed.name[1] == null) + " " + keyed.name[2].deep, "1.5 true true");
    expect("zero bytes in strings", roundTrip("a\x00b").len(), 3);
    local twice = roundTrip(function(a) { return a * 2; });
    expect("closure back", typeof twice + " " + twice(21), "function 42");
    local closureInTable = roundTrip({f = @(x) x + "!", n = 1});
    expect("closure in a table", closureInTable.f("hey"), "hey!");
    local closureBytes = Blob();
    DumpObject(@() 1, closureBytes);
    expect("closure marker", closureBytes[0] + " " + closureBytes[1] + " " + closureBytes[2] + " " + closureBytes[3],
           "248 178 8 89");

    local s = Blob();
    DumpObject(1, s);
    DumpObject("two", s);
    DumpObject([3], s);
    s.seek(0);
    expect("consecutive 1", LoadObject(s), 1);
    expect("consecutive 2", LoadObject(s), "two");
    expect("consecutive 3", LoadObject(s)[0], 3);
    expectError("at end", @() LoadObject(s), "LoadObject", "Error deserializing");

    local f = File.Open("saved.bin", File.OUT);
    DumpObject({score = 10, name = "ann"}, f);
    f.close();
    local back = LoadObject(File.Open("saved.bin"));
    expect("through a file", back.name + back.score, "ann10");

    local self = [];
    self.append(self);
    local deep = [];
    for (local i = 0; i < 1001; i++) deep = [deep];
    local unwritable = [
        [{f = GetTime}, "native function in table"], [GetTime, "native function"],
        [Stream(), "Stream without _dump"], [File.Open("saved.bin"), "File"], [Rect, "class"],
        [self, "contains itself"], [deep, "too deep"],
    ];
    foreach (c in unwritable)
        expectError(c[1], @() DumpObject(c[0], Blob()), "DumpObject", "Error serializing");

    // The engine's _dump writes the base class's name, so an instance of a derived script
    // class could never be read back: refused, with nothing written for the instance.
    local derived = [
        [(class extends Rect {})(1, 2, 3, 4), "derived Rect"],
        [(class extends Vec2 {})(1.0, 2.0), "derived Vec2"],
        [(class extends Blob {})(2), "derived Blob"],
        [Stream(), "no _dump at all"],
    ];
    foreach (c in derived) {
        local b = Blob();
        expectError(c[1], @() DumpObject(c[0], b), "DumpObject", "Error serializing");
        expect(c[1] + " writes nothing", b.getSize(), 0);
        expectError(c[1] + " in a table", @() DumpObject({saved = [c[0]]}, Blob()), "DumpObject",
                    "Error serializing");
    }
    // A derived class with a _dump and _load of its own is saved and loaded as itself.
    local tile = roundTrip({tiles = [Tile(3, 4, "wall")]}).tiles[0];
    expect("own _dump and _load", (tile instanceof Tile) + " " + tile.x + tile.y + tile.kind, "true 34wall");

    local damaged = [
        [[0xA8, 0x00, 0x92, 0xC8, 0xFF, 0xFF, 0xFF, 0xFF], "count -1"],
        [[0x6D, 0x32, 0xC3, 0x8B, 0x00, 0xCA, 0x9A, 0x3B, 0x61], "length beyond the data"],
        [[0x12, 0x34, 0x56, 0x78], "unknown marker"],
        [[0xB4, 0xF8, 0x9B, 0xD8, 0x2D, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x52, 0x65,
          0x63, 0x74], "tag of another class"],
        [[0xB4, 0xF8, 0x9B, 0xD8, 0x2C, 0x01, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x52, 0x65,
          0x63, 0x74, 0x01], "payload short"],
    ];
    foreach (c in damaged)
        expectError(c[1], @() LoadObject(bytes(c[0])), "LoadObject", "Error deserializing");
    local partial = bytes([0xA8, 0x00, 0x92, 0xC8, 0xFF, 0xFF, 0xFF, 0xFF]);
    local caught = null;
    try { LoadObject(partial); } catch (e) { caught = e; }
    expect("nothing returned on failure", caught != null, true);

    local out = File.Open("out.bin", File.OUT);
    local closed = File.Open("out.bin", File.OUT);
    closed.close();
    local argumentCases = [
        [@() DumpObject(), "DumpObject", "Invalid number of arguments (0), expected 2"],
        [@() DumpObject(1), "DumpObject", "Invalid number of arguments (1), expected 2"],
        [@() DumpObject(1, Blob(), 3), "DumpObject", "Invalid number of arguments (3), expected 2"],
        [@() DumpObject(1, 2), "DumpObject", "Invalid argument 2 'stream', expected a Stream instance"],
        [@() DumpObject(1, ZStream()), "DumpObject", "Invalid argument 2 'stream', expected a Stream instance"],
        [@() DumpObject(1, Stream()), "DumpObject", "Invalid argument 2 'stream', expected a Stream instance"],
        [@() DumpObject(1, closed), "DumpObject", "Invalid stream"],
        [@() DumpObject(1, File.Open("saved.bin")), "DumpObject", "Invalid stream"],
        [@() LoadObject(), "LoadObject", "Invalid number of arguments (0), expected 1"],
        [@() LoadObject(Blob(), 1), "LoadObject", "Invalid number of arguments (2), expected 1"],
        [@() LoadObject("x"), "LoadObject", "Invalid argument 1 'stream', expected a Stream instance"],
        [@() LoadObject(out), "LoadObject", "Invalid stream"],
        [@() LoadObject(closed), "LoadObject", "Invalid stream"],
    ];
    foreach (i, c in argumentCases) expectError("arguments " + i, c[0], c[1], c[2]);
    finish();
}
