function bytes(b) {
    local parts = [];
    foreach (i, value in b) parts.append(value.tostring());
    local text = "";
    foreach (i, p in parts) text += (i > 0 ? " " : "") + p;
    return text;
}
function fromBytes(list) {
    local b = Blob(list.len());
    foreach (i, value in list) b[i] = value;
    return b;
}

function main() {
    expect("fill", Blob(3, 65).toString(), "AAA");
    expect("fill low bits", Blob(3, 321).toString(), "AAA");
    expect("size 4", Blob(4).getSize(), 4);
    expect("capacity 4", Blob(4).getCapacity(), 4);
    expect("capacity 5", Blob(5).getCapacity(), 8);
    expect("empty size", Blob().getSize(), 0);
    expect("empty capacity", Blob().getCapacity(), 0);
    expect("size property", Blob(6).size, 6);
    expect("capacity property", Blob(6).capacity, 8);

    local visits = 0;
    local none = Blob();
    foreach (i, v in none) visits++;
    expect("empty foreach", visits, 0);
    local seen = [];
    local two = Blob(2, 7);
    foreach (i, v in two) seen.append(i + ":" + v);
    expect("foreach", seen.len() + " " + seen[0] + " " + seen[1], "2 0:7 1:7");
    expect("foreach three", bytes(fromBytes([1, 2, 3])), "1 2 3");

    local b = fromBytes([1, 2, 3, 4, 5, 6, 7, 8]);
    b.swap4();
    expect("swap4", bytes(b), "4 3 2 1 8 7 6 5");
    b.swap4();
    b.swap8();
    expect("swap8", bytes(b), "8 7 6 5 4 3 2 1");
    b.swap2();
    expect("swap2", bytes(b), "7 8 5 6 3 4 1 2");
    local odd = fromBytes([1, 2, 3]);
    odd.swap2();
    expect("swap2 odd", bytes(odd), "1 2 3");
    Blob().swap8();

    local r = fromBytes([1, 2, 3, 4, 5, 6, 7, 8]);
    r.resize(2);
    expect("shrink keeps capacity", r.getCapacity(), 8);
    expect("shrink keeps bytes", bytes(r), "1 2");
    r.bloat();
    expect("bloat", bytes(r), "1 2 3 4 5 6 7 8");
    r.reset();
    expect("reset", bytes(r), "0 0 0 0 0 0 0 0");
    r.reset(258);
    expect("reset value", r[7], 2);
    r.reserve(20);
    expect("reserve", r.getSize() + " " + r.getCapacity(), "8 32");
    r.clear();
    expect("clear", r.getSize() + " " + r.getCapacity(), "0 0");

    local d = Blob(5);
    d.doubleCapacity();
    expect("double", d.getCapacity(), 16);
    local e = Blob();
    e.doubleCapacity();
    expect("double empty", e.getCapacity(), 0);

    local x = Blob.FromString("abc");
    local y = Blob(2, 1);
    y.assign(x);
    expect("assign", y.toString(), "abc");
    y.assign(y);
    expect("assign self", y.toString(), "abc");
    y.assign(Blob());
    expect("assign empty", y.getSize() + " " + y.getCapacity(), "0 0");
    local ap = Blob.FromString("ab");
    ap.append(Blob.FromString("cd"));
    expect("append", ap.toString(), "abcd");
    ap.append(ap);
    expect("append self", ap.toString(), "abcdabcd");
    ap.append(Blob());
    expect("append empty", ap.getSize(), 8);
    expect("concat", (Blob.FromString("ab") + Blob.FromString("c")).toString(), "abc");
    local left = Blob.FromString("x");
    local joined = left.concat(left);
    expect("concat self", joined.toString() + left.toString(), "xxx");
    expect("FromString empty", Blob.FromString("").getSize(), 0);
    expect("FromString zero byte", Blob.FromString("a\x00b").getSize(), 3);
    expect("toString zero byte", Blob.FromString("a\x00b").toString() == "a\x00b", true);

    local s = Blob(3);
    s["size"] = 10;
    expect("size set", s.getSize(), 10);
    s[9] = 511;
    expect("byte set", s[9], 255);

    local c = Blob.FromString("hello");
    local copy = clone c;
    copy[0] = 'j';
    expect("clone separate", copy.toString() + " " + c.toString(), "jello hello");
    expect("clone capacity", copy.getCapacity(), 8);
    expect("typeof", typeof c, "Blob");
    expect("instanceof Stream", c instanceof Stream, true);
    local text = Blob(5).tostring();
    expect("tostring head", text.find("<Blob instance at "), 0);
    expect("tostring tail", endsWith(text, " (size = 5, capacity = 8)>"), true);

    local payload = Blob();
    Blob._dump(Blob.FromString("xyz"), payload);
    expect("dump size", payload.getSize(), 4 + 4 + 4 + 3);
    payload.seek(8);
    local loaded = Blob._load(payload);
    expect("load bytes", loaded.toString(), "xyz");
    expect("load capacity", loaded.getCapacity(), 4);
    local emptyPayload = Blob();
    Blob._dump(Blob(), emptyPayload);
    expect("dump empty", emptyPayload.getSize(), 12);
    emptyPayload.seek(8);
    expect("load empty", Blob._load(emptyPayload).getSize(), 0);
    local self = Blob.FromString("me");
    Blob._dump(self, self);
    // written over its own start: the payload holds the bytes it had before the call
    expect("dump into itself", self.getSize(), 14);
    self.seek(8);
    expect("dump into itself data", self.readNumber('i') + self.readString(2), "2me");
    local huge = Blob();
    huge.writeNumber('i', 2000000000);
    huge.writeString("tiny");
    huge.seek(0);

    local E = "Invalid type of environment object, expected a Blob instance";
    local n = Blob.FromString("abc");
    local cases = [
        ["ctor size", @() Blob(-1), "Blob.constructor", "Invalid size"],
        ["ctor size type", @() Blob("1"), "Blob.constructor", "Invalid argument 1 'size', expected a integer"],
        ["ctor value type", @() Blob(-1, "x"), "Blob.constructor", "Invalid argument 2 'value', expected a integer"],
        ["getSize env", @() Blob.getSize.call(Stream()), "Blob.getSize", E],
        ["getCapacity env", @() Blob.getCapacity.call(File), "Blob.getCapacity", E],
        ["clear env", @() Blob.clear.call(Rect(0, 0, 1, 1)), "Blob.clear", E],
        ["reset value", @() n.reset("1"), "Blob.reset", "Invalid argument 1 'value', expected a integer"],
        ["resize count", @() n.resize(), "Blob.resize", "Invalid number of arguments (0), expected 1"],
        ["resize negative", @() n.resize(-1), "Blob.resize", "Invalid size"],
        ["resize type", @() n.resize(null), "Blob.resize", "Invalid argument 1 'size', expected a integer"],
        ["reserve negative", @() n.reserve(-5), "Blob.reserve", "Invalid size"],
        ["reserve count", @() n.reserve(1, 2), "Blob.reserve", "Invalid number of arguments (2), expected 1"],
        ["assign type", @() n.assign("abc"), "Blob.assign", "Invalid argument 1 'blob', expected a Blob instance"],
        ["assign stream", @() n.assign(Stream()), "Blob.assign", "Invalid argument 1 'blob', expected a Blob instance"],
        ["append count", @() n.append(), "Blob.append", "Invalid number of arguments (0), expected 1"],
        ["concat type", @() n.concat(1), "Blob.concat", "Invalid argument 1 'blob', expected a Blob instance"],
        ["add type", @() n + 1, "Blob._add", "Invalid argument 1 'blob', expected a Blob instance"],
        ["swap env", @() Blob.swap4.call({}), "Blob.swap4", E],
        ["toString env", @() Blob.toString.call(Stream()), "Blob.toString", E],
        ["_get float", @() n[1.5], "Blob._get", "Invalid argument 1 'index', expected a string"],
        ["_set float", function() { n[1.5] = 1; }, "Blob._set", "Invalid argument 1 'index', expected a string"],
        ["_set value", function() { n[0] = "x"; }, "Blob._set", "Invalid argument 2 'value', expected a integer"],
        ["_set size", function() { n["size"] = -1; }, "Blob._set", "Invalid size"],
        ["_set size type", function() { n["size"] = "1"; }, "Blob._set", "Invalid argument 2 'value', expected a integer"],
        ["FromString type", @() Blob.FromString(1), "Blob.FromString", "Invalid argument 1 'str', expected a string"],
        ["FromString count", @() Blob.FromString(), "Blob.FromString", "Invalid number of arguments (0), expected 1"],
        ["_dump count", @() Blob._dump(n), "Blob._dump", "Invalid number of arguments (1), expected 2"],
        ["_dump instance", @() Blob._dump(Stream(), Blob()), "Blob._dump", "Invalid argument 1 'instance', expected a Blob instance"],
        ["_load count", @() Blob._load(), "Blob._load", "Invalid number of arguments (0), expected 1"],
        ["_load short size", @() Blob._load(Blob(3)), "Blob._load", "Read error"],
        ["_load negative", @() Blob._load(fromBytes([255, 255, 255, 255])), "Blob._load", "Invalid size"],
        ["_load short data", @() Blob._load(huge), "Blob._load", "Read error"],
    ];
    foreach (c in cases) expectError(c[0], c[1], c[2], c[3]);
    expect("unchanged after errors", n.toString() + " " + n.getCapacity(), "abc 4");

    expectMissing("index past end", @() n[n.getSize()]);
    expectMissing("index negative", @() n[-1]);
    expectMissing("unknown key", @() n["length"]);
    expectMissing("set capacity", function() { n["capacity"] = 10; });
    expectMissing("set past end", function() { n[3] = "not looked at"; });
    expect("unchanged after missing", n.toString(), "abc");
    finish();
}
