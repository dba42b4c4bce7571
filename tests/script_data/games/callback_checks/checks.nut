// Script code called back from natives (a class's _dump and _load, sort comparators, _cmp,
// _nexti, _tostring, _cloned, a root-table delegate) frees or replaces what the native is
// using. Each case must end in a result or a script error, never a crash (run under ASan).

onDump <- null;
onLoad <- null;

// Writes its value as an integer; the hooks run in the middle of a write or read.
class Marker {
    value = 0;
    constructor(v) { value = v; }
    static function _dump(instance, stream) {
        stream.writeNumber('i', 6);
        stream.writeString("Marker");
        stream.writeNumber('i', instance.value);
        if (::onDump) ::onDump();
    }
    static function _load(stream) {
        local m = Marker(stream.readNumber('i'));
        if (::onLoad) ::onLoad();
        return m;
    }
}

function dumpedMarkers(list) {
    local b = Blob();
    DumpObject(list, b);
    b.seek(0);
    return b;
}

// A Blob subclass whose metamethods re-run the constructor, dropping the native blob the
// native member was given.
class Fragile extends Blob {
    function _tostring() {
        this.constructor(0);
        return "fragile";
    }
    function _cloned(original) {
        local size = original.getSize();
        original.constructor(0);
        this.constructor(size + 1);
    }
    function _cmp(other) {
        this.constructor(0);
        other.constructor(0);
        return 0;
    }
}

function main() {
    // The stream being written or read is replaced under the writer or reader.
    ::target <- Blob();
    ::onDump = function() { ::target.constructor(); collectgarbage(); };
    DumpObject([Marker(1), 2, "after the callback"], ::target);
    expect("write goes on into the stream it was given", ::target.getSize(), 0);

    ::source <- dumpedMarkers([Marker(5), 7, 8]);
    ::onDump = null;
    ::onLoad = function() { ::source.constructor(); collectgarbage(); };
    local loaded = LoadObject(::source);
    expect("read goes on from the stream it was given", loaded.len() + " " + loaded[0].value + " " + loaded[2], "3 5 8");
    ::onLoad = null;

    // The file being written or read is closed by the callback.
    ::file <- File.Open("closed.bin", File.OUT);
    ::onDump = function() { ::file.close(); };
    expectError("file closed while writing", @() DumpObject([Marker(1), 2], ::file), "DumpObject", "Error serializing");
    ::onDump = null;
    local f = File.Open("saved.bin", File.OUT);
    DumpObject([Marker(1), 2], f);
    f.close();
    ::file = File.Open("saved.bin");
    ::onLoad = function() { ::file.close(); };
    expectError("file closed while reading", @() LoadObject(::file), "LoadObject", "Error deserializing");
    ::onLoad = null;

    // The container being written loses its last reference: the writer holds it.
    ::data <- [Marker(3), 4, {five = 5}];
    ::onDump = function() { ::data = null; collectgarbage(); };
    local b = Blob();
    DumpObject(::data, b);
    ::onDump = null;
    b.seek(0);
    local back = LoadObject(b);
    expect("dropped container written whole", back.len() + " " + back[1] + " " + back[2].five, "3 4 5");

    // The container being written changes its size: what was written would not read back.
    local changes = [
        ["array emptied", function() { ::data.clear(); }, [Marker(1), 2, 3]],
        ["array grown", function() { ::data.extend([9, 9, 9]); }, [Marker(1), 2]],
        // Every slot is a Marker, so the first one written empties the table before the rest.
        ["table emptied", function() { ::data.clear(); }, {a = Marker(1), b = Marker(2)}],
        ["table grown", function() { for (local i = 0; i < 100; i++) ::data[i] <- i; }, {a = Marker(1)}],
    ];
    foreach (c in changes) {
        ::data = c[2];
        ::onDump = c[1];
        expectError(c[0], @() DumpObject(::data, Blob()), "DumpObject", "Error serializing");
    }
    ::onDump = null;

    // A damaged save names a class the root table lacks: its delegate's _get runs inside
    // the reader and replaces the stream.
    local unknown = dumpedMarkers([Marker(1), 2]);
    unknown[13] = 'X';  // "Marker" becomes "MaXker"
    ::source = unknown;
    getroottable().setdelegate({
        _get = function(key) { ::source.constructor(); collectgarbage(); throw null; }
    });
    expectError("root delegate during read", @() LoadObject(::source), "LoadObject", "Error deserializing");
    getroottable().setdelegate(null);

    // Sort comparators and _cmp that change the array being sorted or its elements.
    ::list <- [3, 1, 2, 5, 4, 9, 8, 7, 6, 0];
    local sorted = ::list;
    sorted.sort(function(a, b) {
        if (::list) ::list.clear();
        ::list = null;
        collectgarbage();
        return a <=> b;
    });
    expect("comparator empties the array", sorted.len(), 0);
    local blobs = [];
    for (local i = 0; i < 20; i++) blobs.append(Fragile(i + 1));
    blobs.sort();
    expect("_cmp replaces the elements", blobs.len() + " " + blobs[0].getSize(), "20 0");
    local shrinking = [5, 4, 3, 2, 1, 0, 9, 8, 7, 6, 15, 14, 13, 12, 11, 10];
    shrinking.sort(function(a, b) { if (shrinking.len() > 0) shrinking.remove(0); return a <=> b; });
    expect("comparator shrinks the array", shrinking.len(), 0);

    // _nexti that drops the container being iterated, or shrinks it under the iteration.
    ::walked <- Blob(4, 1);
    local seen = 0;
    foreach (i, v in ::walked) {
        ::walked = null;
        collectgarbage();
        seen += v;
    }
    expect("iterated container dropped", seen, 4);
    local shrink = Blob(8, 2);
    local visits = 0;
    foreach (i, v in shrink) {
        shrink.constructor(2, 5);
        visits += v;
    }
    expect("iterated blob replaced", visits, 2 + 5);

    // _tostring and _cloned that replace their own native blob.
    local fragile = Fragile(3);
    expect("_tostring", "" + fragile + " " + fragile.getSize(), "fragile 0");
    print(Fragile(2));
    local original = Fragile(6, 7);
    local copy = clone original;
    expect("_cloned", copy.getSize() + " " + original.getSize(), "7 0");
    finish();
}
