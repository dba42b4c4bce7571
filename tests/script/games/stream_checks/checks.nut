function hex(b) {
    local text = "";
    foreach (i, v in b) text += format("%02X", v);
    return text;
}

function main() {
    expect("constants", Stream.BEG + " " + Stream.CUR + " " + Stream.END, "0 1 2");
    expect("inherited constants", Blob.END + " " + File.CUR, "2 1");

    local s = Blob();
    expect("isOpen", s.isOpen(), true);
    expect("isReadable", s.isReadable(), true);
    expect("isWriteable", s.isWriteable(), true);
    expect("flush", s.flush(), true);
    expect("close result", s.close(), null);
    expect("usable after close", s.isOpen(), true);

    s.writeNumber('b', 300);
    expect("byte 300", s[0], 44);
    s.writeNumber('b', 200);
    s.seek(0);
    expect("read b", s.readNumber('b'), 44);
    expect("read c", s.readNumber('c'), -56);
    expect("tell", s.tell(), 2);

    local n = Blob();
    n.writeNumber('s', -2);
    n.writeNumber('w', 65535);
    n.writeNumber('i', -123456789);
    n.writeNumber('f', 1.5);
    n.writeNumber('b', 1.0);
    n.writeNumber('i', 7, 'b');
    n.writeNumber('i', 7, 'h');
    expect("encoding", hex(n), "FEFF" + "FFFF" + "EB32A4F8" + "0000C03F" + "0000803F" + "07000000" + "07000000");
    n.seek(0);
    expect("read s", n.readNumber('s'), -2);
    expect("read w", n.readNumber('w'), 65535);
    expect("read i", n.readNumber('i'), -123456789);
    expect("read f", n.readNumber('f'), 1.5);
    expect("read float of byte type", n.readNumber('f', 'l'), 1.0);
    expect("read i b", n.readNumber('i', 'b'), 7);
    expect("read i h", n.readNumber('i', 'h'), 7);
    expect("at end", n.eof(), false);
    expectError("read past end", @() n.readNumber('b'), "Stream.readNumber", "Read error");
    expect("eof", n.eof(), true);

    local str = Blob();
    str.writeString("hello");
    str.writeString("");
    str.writeString("a\x00b");
    expect("string bytes", str.getSize(), 8);
    str.seek(0);
    expect("readString", str.readString(5), "hello");
    expect("readString zero", str.readString(0), "");
    expect("readString zero byte", str.readString(3) == "a\x00b", true);

    local src = Blob.FromString("abcdef");
    local dst = Blob();
    dst.write(src);
    dst.write(src, 4);
    dst.write(src, 1, 2);
    dst.write(src, 0, 0);
    dst.write(Blob());
    dst.write(Blob(), 99, 99);
    expect("write", dst.toString(), "abcdefefbc");
    local me = Blob.FromString("xy");
    me.seek(0, Stream.END);
    me.write(me);
    expect("write into itself", me.toString(), "xyxy");

    local rd = Blob.FromString("0123456789");
    local part = rd.read(4);
    expect("read", part.toString(), "0123");
    expect("read type", typeof part, "Blob");
    expect("read empty", rd.read(0).getSize(), 0);
    expect("seek cur", rd.seek(-2, Stream.CUR), true);
    expect("after seek", rd.read(2).toString(), "23");
    expect("seek end", rd.seek(0, Stream.END), true);
    expect("seek past", rd.seek(1, Stream.END), false);
    expect("seek bad origin", rd.seek(0, 3), false);
    expect("seek size", rd.seek(10), true);
    expect("seek beyond", rd.seek(11), false);
    expect("seek float", rd.seek(1.9), true);
    expect("tell after float seek", rd.tell(), 1);

    local E = "Invalid type of environment object, expected a Stream instance";
    local t = Blob.FromString("abc");
    local cases = [
        ["isOpen env", @() Stream.isOpen.call(Stream()), "Stream.isOpen", E],
        ["isReadable env", @() Stream.isReadable.call(Rect(0, 0, 1, 1)), "Stream.isReadable", E],
        ["isWriteable env", @() Stream.isWriteable.call({}), "Stream.isWriteable", E],
        ["close env", @() Stream.close.call(1), "Stream.close", E],
        ["tell env", @() Stream().tell(), "Stream.tell", E],
        ["flush env", @() Stream().flush(), "Stream.flush", E],
        ["eof env", @() Stream().eof(), "Stream.eof", E],
        ["seek count", @() t.seek(), "Stream.seek", "Invalid number of arguments (0), expected at least 1"],
        ["seek offset", @() t.seek("0"), "Stream.seek", "Invalid argument 1 'offset', expected a integer"],
        ["seek origin", @() t.seek(0, null), "Stream.seek", "Invalid argument 2 'origin', expected a integer"],
        ["read count", @() t.read(), "Stream.read", "Invalid number of arguments (0), expected 1"],
        ["read size type", @() t.read("1"), "Stream.read", "Invalid argument 1 'size', expected a integer"],
        ["read negative", @() t.read(-1), "Stream.read", "Invalid size"],
        ["read short", @() Blob(2).read(3), "Stream.read", "Read error"],
        ["write count", @() t.write(), "Stream.write", "Invalid number of arguments (0), expected at least 1"],
        ["write blob", @() t.write("abc"), "Stream.write", "Invalid argument 1 'blob', expected a Blob instance"],
        ["write offset type", @() t.write(t, "0"), "Stream.write", "Invalid argument 2 'offset', expected a integer"],
        ["write count type", @() t.write(t, 0, "1"), "Stream.write", "Invalid argument 3 'count', expected a integer"],
        ["write offset end", @() Blob().write(t, t.getSize()), "Stream.write", "Invalid offset"],
        ["write offset negative", @() Blob().write(t, -1), "Stream.write", "Invalid offset"],
        ["write count over", @() Blob().write(t, 1, t.getSize()), "Stream.write", "Invalid count"],
        ["readNumber count", @() t.readNumber(), "Stream.readNumber", "Invalid number of arguments (0), expected at least 1"],
        ["readNumber type arg", @() t.readNumber("i"), "Stream.readNumber", "Invalid argument 1 'type', expected a integer"],
        ["readNumber endian arg", @() t.readNumber('i', "l"), "Stream.readNumber", "Invalid argument 2 'endian', expected a integer"],
        ["readNumber type", @() t.readNumber(120), "Stream.readNumber", "Invalid type"],
        ["readNumber endian first", @() t.readNumber(120, 0), "Stream.readNumber", "Invalid endian"],
        ["readNumber short", @() Blob(3).readNumber('i'), "Stream.readNumber", "Read error"],
        ["writeNumber count", @() t.writeNumber('i'), "Stream.writeNumber", "Invalid number of arguments (1), expected at least 2"],
        ["writeNumber float type", @() t.writeNumber('f', 1), "Stream.writeNumber", "Invalid type"],
        ["writeNumber other type", @() t.writeNumber(1, 1), "Stream.writeNumber", "Invalid type"],
        ["writeNumber endian", @() t.writeNumber('i', 1, 120), "Stream.writeNumber", "Invalid endian"],
        ["writeNumber float endian", @() t.writeNumber('x', 1.0, 0), "Stream.writeNumber", "Invalid endian"],
        ["writeNumber number", @() t.writeNumber('i', "x"), "Stream.writeNumber", "Invalid argument 2 'number', expected a float"],
        ["writeNumber type arg", @() t.writeNumber(null, 1), "Stream.writeNumber", "Invalid argument 1 'type', expected a integer"],
        ["readString count", @() t.readString(), "Stream.readString", "Invalid number of arguments (0), expected 1"],
        ["readString negative", @() t.readString(-1), "Stream.readString", "Invalid length"],
        ["readString short", @() Blob(1).readString(2), "Stream.readString", "Read error"],
        ["writeString type", @() t.writeString(1), "Stream.writeString", "Invalid argument 1 'str', expected a string"],
        ["writeString count", @() t.writeString("a", "b"), "Stream.writeString", "Invalid number of arguments (2), expected 1"],
    ];
    foreach (c in cases) expectError(c[0], c[1], c[2], c[3]);
    expect("unchanged after errors", t.toString() + " " + t.tell(), "abc 0");
    finish();
}
