function bytes(b) {
    local text = "";
    foreach (i, v in b) text += (i > 0 ? " " : "") + v;
    return text;
}
function inflate(data) {
    local z = ZStream();
    local out = z.decompress(data);
    out.append(z.finish());
    return out;
}

function main() {
    local z = ZStream();
    expect("typeof", typeof z, "ZStream");
    local text = z.tostring();
    expect("tostring", text.find("<ZStream instance at ") == 0 && endsWith(text, ")>"), true);
    expect("default buffer", z.getBufferSize(), 512);
    z.setBufferSize(16);
    expect("small size ignored", z.getBufferSize(), 512);
    z.setBufferSize(64);
    expect("buffer set", z.getBufferSize(), 64);

    local hello = Blob.FromString("hello");
    local packed = ZStream();
    local part = packed.compress(hello);
    local all = Blob();
    all.append(part);
    all.append(packed.finish());
    expect("zlib header", all[0] + " " + all[1], "120 156");
    expect("round trip", inflate(all).toString(), "hello");

    local big = Blob();
    for (local i = 0; i < 20000; i++) big.writeNumber('b', (i * 7919) % 251);
    local chunked = ZStream();
    chunked.setBufferSize(32);
    local small = chunked.compress(big);
    small.append(chunked.finish());
    local wide = ZStream();
    local large = wide.compress(big);
    large.append(wide.finish());
    expect("chunk size keeps the bytes", small.toString() == large.toString(), true);
    expect("big round trip", inflate(large).toString() == big.toString(), true);

    local pieces = ZStream();
    local joined = Blob();
    local third = Blob.FromString("abc");
    for (local i = 0; i < 3; i++) joined.append(pieces.compress(third));
    joined.append(pieces.finish());
    expect("fed in pieces", inflate(joined).toString(), "abcabcabc");

    local first = Blob(100, 1);
    local same = ZStream();
    expect("out returned", same.compress(Blob.FromString("data"), first) == first, true);
    local out = Blob(100, 1);
    expect("finish out returned", same.finish(out) == out, true);
    expect("outputs replaced", first.getSize() < 100 && out.getSize() < 100, true);
    expect("outputs joined", inflate(first + out).toString(), "data");

    local self = Blob.FromString("self compress");
    local selfZ = ZStream();
    selfZ.compress(self, self);
    local selfAll = Blob();
    selfAll.append(self);
    selfAll.append(selfZ.finish());
    expect("compress into itself", inflate(selfAll).toString(), "self compress");

    local broken = ZStream();
    expectError("not zlib", @() broken.decompress(Blob.FromString("not zlib data at all")),
                "ZStream.decompress", "Error decompressing");
    expect("finish after damage", typeof broken.finish(), "Blob");
    expectError("finish idle", @() broken.finish(), "ZStream.finish", "Error finishing");

    local switched = ZStream();
    switched.compress(Blob.FromString("held back"));
    local unpacked = switched.decompress(all);
    expect("switch to decompress", unpacked.toString() + switched.finish().toString(), "hello");

    local fresh = ZStream();
    local cases = [
        [@() fresh.compress(Blob()), "ZStream.compress", "Empty input data"],
        [@() fresh.decompress(Blob()), "ZStream.decompress", "Empty input data"],
        [@() ZStream().finish(), "ZStream.finish", "Error finishing"],
        [@() fresh.setBufferSize(0), "ZStream.setBufferSize", "Invalid size"],
        [@() fresh.setBufferSize(), "ZStream.setBufferSize", "Invalid number of arguments (0), expected 1"],
        [@() fresh.setBufferSize("a"), "ZStream.setBufferSize", "Invalid argument 1 'size', expected a integer"],
        [@() fresh.compress(), "ZStream.compress", "Invalid number of arguments (0), expected at least 1"],
        [@() fresh.decompress(), "ZStream.decompress", "Invalid number of arguments (0), expected at least 1"],
        [@() fresh.compress("x"), "ZStream.compress", "Invalid argument 1 'data', expected a Blob instance"],
        [@() fresh.decompress(File.Open("game.nut")), "ZStream.decompress", "Invalid argument 1 'data', expected a Blob instance"],
        [@() fresh.compress(hello, File.Open("game.nut")), "ZStream.compress", "Invalid argument 2 'out', expected a Blob instance"],
        [@() fresh.finish(File.Open("game.nut")), "ZStream.finish", "Invalid argument 1 'out', expected a Blob instance"],
    ];
    foreach (i, c in cases) expectError("case " + i, c[0], c[1], c[2]);

    local methods = ["getBufferSize", "setBufferSize", "compress", "decompress", "finish"];
    foreach (name in methods)
        expectError("environment " + name, @() ZStream[name].call(Blob()), "ZStream." + name,
                    "Invalid type of environment object, expected a ZStream instance");
    finish();
}
