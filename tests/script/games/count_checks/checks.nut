// Every member with a counted argument list, called with one argument too many and, for an
// exact count above 0, one too few. Arguments are zeros: the count is checked first.
function zeros(n) {
    local list = [];
    for (local i = 0; i < n; i++) list.append(0);
    return list;
}

function callWith(target, fn, n) {
    local args = [target];
    args.extend(zeros(n));
    return fn.acall(args);
}

function main() {
    local r = Rect(0, 0, 1, 1);
    local v = Vec2();
    local b = Blob(4);
    // [owner (this), member, debug name, "exact" or "min", count]
    local rows = [
        [r, "constructor", "Rect.constructor", "exact", 4],
        [r, "intersects", "Rect.intersects", "exact", 1],
        [r, "getIntersection", "Rect.getIntersection", "exact", 1],
        [r, "containsPoint", "Rect.containsPoint", "exact", 2],
        [r, "containsRect", "Rect.containsRect", "exact", 1],
        [Rect, "_dump", "Rect._dump", "exact", 2],
        [Rect, "_load", "Rect._load", "exact", 1],
        [v, "getDotProduct", "Vec2.getDotProduct", "exact", 1],
        [v, "getDistanceFrom", "Vec2.getDistanceFrom", "exact", 1],
        [v, "rotateBy", "Vec2.rotateBy", "min", 1],
        [v, "getAngleWith", "Vec2.getAngleWith", "exact", 1],
        [v, "isBetween", "Vec2.isBetween", "exact", 2],
        [v, "getInterpolated", "Vec2.getInterpolated", "exact", 2],
        [v, "interpolate", "Vec2.interpolate", "exact", 3],
        [v, "add", "Vec2.add", "exact", 1],
        [v, "subtract", "Vec2.subtract", "exact", 1],
        [v, "multiply", "Vec2.multiply", "exact", 1],
        [Vec2, "_dump", "Vec2._dump", "exact", 2],
        [Vec2, "_load", "Vec2._load", "exact", 1],
        [b, "seek", "Stream.seek", "min", 1],
        [b, "read", "Stream.read", "exact", 1],
        [b, "write", "Stream.write", "min", 1],
        [b, "readNumber", "Stream.readNumber", "min", 1],
        [b, "readString", "Stream.readString", "exact", 1],
        [b, "writeNumber", "Stream.writeNumber", "min", 2],
        [b, "writeString", "Stream.writeString", "exact", 1],
        [b, "resize", "Blob.resize", "exact", 1],
        [b, "reserve", "Blob.reserve", "exact", 1],
        [b, "assign", "Blob.assign", "exact", 1],
        [b, "append", "Blob.append", "exact", 1],
        [b, "concat", "Blob.concat", "exact", 1],
        [Blob, "FromString", "Blob.FromString", "exact", 1],
        [Blob, "_dump", "Blob._dump", "exact", 2],
        [Blob, "_load", "Blob._load", "exact", 1],
        [File, "Open", "File.Open", "min", 1],
        [this, "Assert", "Assert", "exact", 1],
        [this, "Sleep", "Sleep", "exact", 1],
    ];
    foreach (row in rows) {
        local owner = row[0];
        local fn = owner == this ? ::getroottable()[row[1]] : owner[row[1]];
        local n = row[4];
        local label = row[2];
        if (row[3] == "exact") {
            local m = n;
            expectError(label + " +1", @() callWith(owner, fn, m + 1), label,
                        "Invalid number of arguments (" + (m + 1) + "), expected " + m);
            if (n > 0)
                expectError(label + " -1", @() callWith(owner, fn, m - 1), label,
                            "Invalid number of arguments (" + (m - 1) + "), expected " + m);
        } else {
            local m = n;
            expectError(label + " -1", @() callWith(owner, fn, m - 1), label,
                        "Invalid number of arguments (" + (m - 1) + "), expected at least " + m);
        }
    }
    expect("blob unchanged", b.getSize() + " " + b.tell(), "4 0");
    expect("rect unchanged", r.x + "," + r.y + "," + r.width + "," + r.height, "0,0,1,1");
    finish();
}
