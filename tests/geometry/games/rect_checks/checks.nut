function corners(r) { return r.x + "," + r.y + "," + r.width + "," + r.height; }

function main() {
    local r = Rect(0, 0, 0, 0);
    expect("empty valid", r.isValid(), false);
    expect("empty width", r.width, 0);
    expect("empty height", r.height, 0);
    expect("empty contains", r.containsPoint(0, 0), false);

    local one = Rect(5, 5, 1, 1);
    expect("one valid", one.isValid(), true);
    expect("one contains", one.containsPoint(5, 5), true);
    expect("one misses", one.containsPoint(6, 5), false);
    expect("float truncated", corners(Rect(1.9, -1.9, 3.5, 2)), "1,-1,3,2");

    local m = Rect(0, 0, 4, 4);
    m.x = 10;
    expect("move x", corners(m), "10,0,4,4");
    m.y = -3;
    expect("move y", corners(m), "10,-3,4,4");
    m.width = 0;
    expect("width 0 invalid", m.isValid(), false);
    m.width = 7;
    m.height = 2;
    expect("resize", corners(m), "10,-3,7,2");

    local a = Rect(0, 0, 10, 10);
    expect("share column", a.intersects(Rect(9, 0, 10, 10)), false);
    expect("share column part", corners(a.getIntersection(Rect(9, 0, 10, 10))), "9,0,1,10");
    expect("overlap", a.intersects(Rect(8, 0, 10, 10)), true);
    local thin = Rect(3, 3, 1, 5);
    expect("thin self", thin.intersects(Rect(3, 3, 1, 5)), false);
    expect("thin part", corners(thin.getIntersection(Rect(3, 3, 1, 5))), "3,3,1,5");
    expect("disjoint", a.getIntersection(Rect(20, 20, 1, 1)).isValid(), false);
    expect("invalid operand", a.getIntersection(Rect(0, 0, 0, 5)).isValid(), false);
    expect("contains self", a.containsRect(Rect(0, 0, 10, 10)), true);
    expect("contains moved", a.containsRect(Rect(1, 0, 10, 10)), false);
    expect("intersection type", typeof a.getIntersection(a), "Rect");

    local c = clone a;
    c.x = 3;
    expect("clone copies", corners(c), "3,0,10,10");
    expect("clone separate", corners(a), "0,0,10,10");
    expect("typeof", typeof a, "Rect");
    local text = Rect(1, 2, 3, 4).tostring();
    expect("tostring head", text.find("<Rect instance at "), 0);
    expect("tostring tail", endsWith(text, " (x = 1, y = 2, width = 3, height = 4)>"), true);
    expect("negative size", corners(Rect(-7, 8, 9, -10)), "-7,8,9,-10");
    expect("int range", Rect(2147483647, 0, 2, 1).isValid(), false);

    // payload round trip through _dump / _load
    local b = Blob();
    Rect._dump(Rect(-1, 2, 0, 4), b);
    expect("dump size", b.getSize(), 24);
    b.seek(0);
    expect("dump name length", b.readNumber('i'), 4);
    expect("dump name", b.readString(4), "Rect");
    expect("dump x1", b.readNumber('i'), -1);
    expect("dump y1", b.readNumber('i'), 2);
    expect("dump x2", b.readNumber('i'), -2);
    expect("dump y2", b.readNumber('i'), 5);
    b.seek(8);
    local loaded = Rect._load(b);
    expect("load", corners(loaded), "-1,2,0,4");
    expect("load invalid kept", loaded.isValid(), false);

    // bad input, in check order; nothing changes on failure
    local E = "Invalid type of environment object, expected a Rect instance";
    local n = Rect(1, 1, 2, 2);
    local cases = [
        ["ctor count 2", @() Rect(1, 2), "Rect.constructor", "Invalid number of arguments (2), expected 4"],
        ["ctor count 0", @() Rect(), "Rect.constructor", "Invalid number of arguments (0), expected 4"],
        ["ctor count 5", @() Rect(1, 2, 3, 4, 5), "Rect.constructor", "Invalid number of arguments (5), expected 4"],
        ["ctor x", @() Rect("a", 2, 3, 4), "Rect.constructor", "Invalid argument 1 'x', expected a integer"],
        ["ctor y", @() Rect(1, null, 3, 4), "Rect.constructor", "Invalid argument 2 'y', expected a integer"],
        ["ctor width", @() Rect(1, 2, "a", 4), "Rect.constructor", "Invalid argument 3 'width', expected a integer"],
        ["ctor height", @() Rect(1, 2, 3, true), "Rect.constructor", "Invalid argument 4 'height', expected a integer"],
        ["isValid env", @() Rect.isValid.call(Vec2()), "Rect.isValid", E],
        ["intersects env", @() Rect.intersects.call({}, n), "Rect.intersects", E],
        ["intersects count", @() n.intersects(), "Rect.intersects", "Invalid number of arguments (0), expected 1"],
        ["intersects type", @() n.intersects(Vec2()), "Rect.intersects", "Invalid argument 1 'other', expected a Rect instance"],
        ["getIntersection type", @() n.getIntersection(5), "Rect.getIntersection", "Invalid argument 1 'other', expected a Rect instance"],
        ["containsPoint count", @() n.containsPoint(1), "Rect.containsPoint", "Invalid number of arguments (1), expected 2"],
        ["containsPoint y", @() n.containsPoint(1, "2"), "Rect.containsPoint", "Invalid argument 2 'y', expected a integer"],
        ["containsRect type", @() n.containsRect(null), "Rect.containsRect", "Invalid argument 1 'rect', expected a Rect instance"],
        ["_get type", @() n[1], "Rect._get", "Invalid argument 1 'index', expected a string"],
        ["_set value", function() { n.x = "text"; }, "Rect._set", "Invalid argument 2 'value', expected a integer"],
        ["_dump count", @() Rect._dump(n), "Rect._dump", "Invalid number of arguments (1), expected 2"],
        ["_dump instance", @() Rect._dump(Vec2(), Blob()), "Rect._dump", "Invalid argument 1 'instance', expected a Rect instance"],
        ["_dump stream", @() Rect._dump(n, "x"), "Rect._dump", "Invalid argument 2 'stream', expected a Stream instance"],
        ["_dump closed", @() Rect._dump(n, Stream()), "Rect._dump", "Invalid argument 2 'stream', expected a Stream instance"],
        ["_load count", @() Rect._load(), "Rect._load", "Invalid number of arguments (0), expected 1"],
        ["_load stream", @() Rect._load(n), "Rect._load", "Invalid argument 1 'stream', expected a Stream instance"],
        ["_load short", @() Rect._load(Blob(15)), "Rect._load", "Read error"],
    ];
    foreach (c in cases) expectError(c[0], c[1], c[2], c[3]);
    expect("unchanged after errors", corners(n), "1,1,2,2");

    expectMissing("missing get", @() n.z);
    expectMissing("missing set with bad value", function() { n.z = "text"; });
    expectMissing("missing set", function() { n.capacity = 1; });
    expect("unchanged after missing", corners(n), "1,1,2,2");
    finish();
}
