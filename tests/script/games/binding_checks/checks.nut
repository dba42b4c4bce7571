// Conventions shared by every class: environment checks through base classes, instances
// without native data, debug names, conversions of integer and float arguments.
class MyBlob extends Blob {
    function twice() { return getSize() * 2; }
}
// A constructor that never reaches Blob's: its instances carry no native blob.
class Hollow extends Blob {
    constructor() {}
}

function main() {
    local s = Stream();
    expectError("plain Stream", @() s.tell(), "Stream.tell", "Invalid type of environment object, expected a Stream instance");
    expectError("plain File", @() File().isOpen(), "Stream.isOpen", "Invalid type of environment object, expected a Stream instance");
    expect("Blob as Stream", Blob.FromString("abc").readString(3), "abc");
    expect("Blob passes Stream argument", (function() { local b = Blob(); Rect._dump(Rect(0, 0, 1, 1), b); return b.getSize(); })(), 24);
    expect("typeof Rect", typeof Rect(0, 0, 1, 1), "Rect");
    local visited = [];
    local three = Blob(3);
    foreach (i, v in three) visited.append(i);
    expect("foreach Blob of three", visited.len() + ":" + visited[0] + visited[1] + visited[2], "3:012");

    local mine = MyBlob(4, 1);
    expect("derived class", mine.twice(), 8);
    expect("derived _get", mine[0], 1);
    expect("derived typeof", typeof mine, "Blob");
    expect("derived as Stream", mine.readNumber('i'), 0x01010101);

    local hollowError = "Invalid type of environment object, expected a Blob instance";
    expectError("hollow method", @() Hollow().getSize(), "Blob.getSize", hollowError);
    expectError("hollow as Stream", @() Hollow().tell(), "Stream.tell", "Invalid type of environment object, expected a Stream instance");
    expectError("hollow typeof", @() typeof Hollow(), "Blob._typeof", hollowError);
    expectError("hollow tostring", @() "" + Hollow(), "Blob._tostring", hollowError);
    expectError("hollow missing member", @() Hollow().tostring(), "Blob._get", hollowError);
    expectError("hollow clone", @() clone Hollow(), "Blob._cloned", "Invalid argument 1 'original', expected a Blob instance");
    expectError("hollow argument", @() Blob().append(Hollow()), "Blob.append", "Invalid argument 1 'blob', expected a Blob instance");
    expectError("plain File typeof", @() typeof File(), "File._typeof", "Invalid type of environment object, expected a File instance");

    // a constructor called again replaces the native blob
    local again = Blob(2, 5);
    again.constructor(3, 6);
    expect("constructor again", again.getSize() + ":" + again[2], "3:6");

    local names = [
        [@() Rect.isValid.call(1), "Rect.isValid"],
        [@() Vec2.getAngle.call(1), "Vec2.getAngle"],
        [@() Stream.eof.call(1), "Stream.eof"],
        [@() Blob.bloat.call(1), "Blob.bloat"],
        [@() File.getName.call(1), "File.getName"],
    ];
    foreach (row in names) {
        ::checkCount++;
        try { row[0](); fail(row[1], "no error"); }
        catch (e) { if (e.find(" while executing " + row[1] + ": ") == null) fail(row[1], e); }
    }

    expect("integer accepts float", Rect(1.99, -2.99, 1, 1).x, 1);
    expect("float accepts integer", Vec2(3, 4).getLength(), 5.0);
    expectError("bool accepts only bool", @() GetTimeInfo(0, 0), "GetTimeInfo", "Invalid argument 2 'utc', expected a bool");
    expectError("string accepts only string", @() Blob.FromString(5), "Blob.FromString", "Invalid argument 1 'str', expected a string");
    expectError("format text is not a format", @() File.Open("%d%d%s"), "File.Open", "Could not open file '%d%d%s'");
    finish();
}
