function main() {
    expect("constants", File.IN + " " + File.OUT + " " + File.APPEND, "0 1 2");

    local f = File.Open("input.txt");
    expect("typeof", typeof f, "File");
    expect("is stream", f instanceof Stream, true);
    expect("name", f.getName(), "/data/input.txt");
    expect("readable", f.isReadable(), true);
    expect("not writeable", f.isWriteable(), false);
    expect("read", f.readString(4), "line");
    expect("tell", f.tell(), 4);
    expect("seek", f.seek(-4, Stream.END), true);
    expect("read end", f.read(4).toString(), "two\n");
    expect("not eof yet", f.eof(), false);
    expectError("read past end", @() f.read(1), "Stream.read", "Read error");
    expect("eof", f.eof(), true);
    expectError("write on input", @() f.writeString("x"), "Stream.writeString", "Write error");
    local text = f.tostring();
    expect("tostring", endsWith(text, " (filename = \"/data/input.txt\")>"), true);
    expect("tostring head", text.find("<File instance at "), 0);
    f.close();
    expect("closed", f.isOpen(), false);
    expect("closed name", f.getName(), "");
    expect("closed tell", f.tell(), -1);
    expect("closed eof", f.eof(), true);
    expect("closed flush", f.flush(), false);
    expect("closed tostring", endsWith(f.tostring(), " (filename = N/A)>"), true);
    expectError("closed read", @() f.readNumber('b'), "Stream.readNumber", "Read error");
    f.close();

    expect("nested", File.Open("/data/sub/nested.txt", File.IN).readString(6), "nested");
    expect("engine root", File.Open("/engine/data/input.txt").getName(), "/engine/data/input.txt");

    local out = File.Open("save.dat", File.OUT);
    expect("out name", out.getName(), "/data/save.dat");
    expect("out writeable", out.isWriteable(), true);
    expect("out not readable", out.isReadable(), false);
    expectError("read on output", @() out.read(1), "Stream.read", "Read error");
    out.writeNumber('i', 42);
    out.writeString("ok");
    expect("out flush", out.flush(), true);
    out.close();
    local app = File.Open("save.dat", File.APPEND);
    app.writeString("!");
    app = null;  // released: closed by its last reference
    local back = File.Open("/data/save.dat", File.IN);
    expect("round trip", back.readNumber('i') + back.readString(3), "42ok!");

    local trunc = File.Open("save.dat", File.OUT);
    trunc.close();
    expect("truncated", File.Open("save.dat").read(0).getSize(), 0);
    expectError("truncated read", @() File.Open("save.dat").read(1), "Stream.read", "Read error");

    // _dump and _load of every class want a stream open in their direction
    local readOnly = File.Open("input.txt");
    local writeOnly = File.Open("dump.dat", File.OUT);
    local closed = File.Open("input.txt");
    closed.close();
    local cases = [
        ["Rect._dump to input", @() Rect._dump(Rect(0, 0, 1, 1), readOnly), "Rect._dump", "Invalid output stream"],
        ["Rect._load from output", @() Rect._load(writeOnly), "Rect._load", "Invalid input stream"],
        ["Vec2._dump to closed", @() Vec2._dump(Vec2(), closed), "Vec2._dump", "Invalid output stream"],
        ["Vec2._load from closed", @() Vec2._load(closed), "Vec2._load", "Invalid input stream"],
        ["Blob._dump to input", @() Blob._dump(Blob(1), readOnly), "Blob._dump", "Invalid output stream"],
        ["Blob._load from output", @() Blob._load(writeOnly), "Blob._load", "Invalid input stream"],
        ["count", @() File.Open(), "File.Open", "Invalid number of arguments (0), expected at least 1"],
        ["name type", @() File.Open(1), "File.Open", "Invalid argument 1 'filename', expected a string"],
        ["mode type", @() File.Open("input.txt", "r"), "File.Open", "Invalid argument 2 'mode', expected a integer"],
        ["mode 3", @() File.Open("x", 3), "File.Open", "Invalid mode"],
        ["mode -1", @() File.Open("input.txt", -1), "File.Open", "Invalid mode"],
        ["missing", @() File.Open("missing.txt"), "File.Open", "Could not open file 'missing.txt'"],
        ["dotdot", @() File.Open("../x"), "File.Open", "Could not open file '../x'"],
        ["absolute", @() File.Open("/etc/passwd"), "File.Open", "Could not open file '/etc/passwd'"],
        ["percent", @() File.Open("%s%n%d.txt"), "File.Open", "Could not open file '%s%n%d.txt'"],
        ["zero byte", @() File.Open("input.txt\x00"), "File.Open", "Could not open file 'input.txt'"],
        ["directory", @() File.Open("sub", File.OUT), "File.Open", "Could not open file 'sub'"],
        ["getName env", @() File.getName.call(Blob()), "File.getName", "Invalid type of environment object, expected a File instance"],
        ["getName plain", @() File().getName(), "File.getName", "Invalid type of environment object, expected a File instance"],
        ["_typeof env", @() typeof File(), "File._typeof", "Invalid type of environment object, expected a File instance"],
        ["_tostring env", @() File().tostring(), "File._tostring", "Invalid type of environment object, expected a File instance"],
    ];
    foreach (c in cases) expectError(c[0], c[1], c[2], c[3]);
    expect("refused streams untouched", readOnly.tell() + " " + writeOnly.tell(), "0 0");
    // the failed opens created nothing
    expectError("x not created", @() File.Open("x"), "File.Open", "Could not open file 'x'");
    finish();
}
