function xy(v) { return v.x + "," + v.y; }
// By its text: the comparison of NaNs is the language's business, not this test's.
function isNan(f) { return ("" + f).find("nan") != null; }

function main() {
    expect("zero", xy(Vec2()), "0,0");
    expect("x only", xy(Vec2(3)), "3,0");
    expect("extra ignored", xy(Vec2(1, 2, "ignored")), "1,2");
    expect("float type", typeof Vec2(1, 2).x, "float");
    expect("length", Vec2(3, 4).getLength(), 5.0);
    expect("dot", Vec2(1, 2).getDotProduct(Vec2(3, 4)), 11.0);
    expect("distance", Vec2(4, 6).getDistanceFrom(Vec2(1, 2)), 5.0);

    local z = Vec2(0, 0);
    z.normalize();
    expect("normalize zero", isNan(z.x) && isNan(z.y), true);
    local n = Vec2(3, 4);
    n.normalize();
    expectNear("normalize x", n.x, 0.6, 1e-6);
    local s = Vec2(5, 6);
    s.setNull();
    expect("setNull", xy(s), "0,0");

    expect("angle 0,0", Vec2(0, 0).getAngle(), 0.0);
    expect("angle -1,0", Vec2(-1, 0).getAngle(), 180.0);
    expect("angle 0,1", Vec2(0, 1).getAngle(), 90.0);
    expect("angle 0,-1", Vec2(0, -1).getAngle(), 270.0);
    expectNear("angle 1,1", Vec2(1, 1).getAngle(), 45.00004, 1e-5);
    expectNear("angle -1,1", Vec2(-1, 1).getAngle(), 134.99997, 1e-5);

    local r = Vec2(1, 0);
    r.rotateBy(90);
    expectNear("rotate x", r.x, 0.0000011, 5e-7);
    expectNear("rotate y", r.y, 1.0, 1e-6);
    local rc = Vec2(2, 1);
    rc.rotateBy(90, Vec2(1, 1));
    expectNear("rotate centre x", rc.x, 1.0, 1e-5);
    expectNear("rotate centre y", rc.y, 2.0, 1e-5);

    expect("angleWith opposite", Vec2(1, 0).getAngleWith(Vec2(-1, 0)), 0.0);
    expect("angleWith right", Vec2(1, 0).getAngleWith(Vec2(0, 5)), 90.0);
    expect("angleWith zero", Vec2(2, 3).getAngleWith(Vec2()), 90.0);

    expect("between x", Vec2(5, 3).isBetween(Vec2(0, 0), Vec2(10, 0)), true);
    expect("between y end", Vec2(2, 10).isBetween(Vec2(2, 0), Vec2(2, 10)), true);
    expect("between y out", Vec2(2, 11).isBetween(Vec2(2, 0), Vec2(2, 10)), false);

    local p = Vec2(1, 2);
    expect("interpolated 0", xy(p.getInterpolated(Vec2(7, 9), 0)), "7,9");
    expect("interpolated 1", xy(p.getInterpolated(Vec2(7, 9), 1)), "1,2");
    p.interpolate(Vec2(4, 4), Vec2(0, 8), 1);
    expect("interpolate 1", xy(p), "4,4");
    p.interpolate(Vec2(4, 4), Vec2(0, 8), 0.5);
    expect("interpolate half", xy(p), "2,6");

    local v = Vec2(1, 2);
    local w = v * 2;
    expect("mul copy", xy(w), "2,4");
    expect("mul leaves", xy(v), "1,2");
    expect("add op", xy(v + Vec2(1, 1)), "2,3");
    expect("sub op", xy(v - Vec2(1, 1)), "0,1");
    v.add(Vec2(1, 1));
    v.subtract(Vec2(0, 2));
    v.multiply(3);
    expect("in place", xy(v), "6,3");
    v.x = 1.5;
    v.y = 2;
    expect("set", xy(v), "1.5,2");
    expect("set int stored as float", typeof v.y, "float");
    local c = clone v;
    c.x = 9;
    expect("clone", xy(c) + " " + xy(v), "9,2 1.5,2");
    expect("typeof", typeof v, "Vec2");
    local text = Vec2(1.5, 2).tostring();
    expect("tostring head", text.find("<Vec2 instance at "), 0);
    expect("tostring tail", endsWith(text, " (x = 1.5, y = 2)>"), true);
    expect("tostring g", endsWith(Vec2(1234567, 0.0001).tostring(), "(x = 1.23457e+06, y = 0.0001)>"), true);

    local b = Blob();
    local nan = Vec2(0, 0);
    nan.normalize();
    Vec2._dump(Vec2(1.5, -2), b);
    Vec2._dump(nan, b);
    expect("dump size", b.getSize(), 32);
    b.seek(0);
    expect("dump name", b.readNumber('i') + b.readString(4), "4Vec2");
    expect("dump x", b.readNumber('f'), 1.5);
    b.seek(8);
    expect("load", xy(Vec2._load(b)), "1.5,-2");
    b.seek(8, Stream.CUR);
    local back = Vec2._load(b);
    expect("load nan", isNan(back.x) && isNan(back.y), true);

    local E = "Invalid type of environment object, expected a Vec2 instance";
    local q = Vec2(1, 1);
    local cases = [
        ["ctor x", @() Vec2("a"), "Vec2.constructor", "Invalid argument 1 'x', expected a float"],
        ["ctor y", @() Vec2(1, []), "Vec2.constructor", "Invalid argument 2 'y', expected a float"],
        ["getLength env", @() Vec2.getLength.call(Rect(0, 0, 1, 1)), "Vec2.getLength", E],
        ["dot count", @() q.getDotProduct(), "Vec2.getDotProduct", "Invalid number of arguments (0), expected 1"],
        ["dot type", @() q.getDotProduct(1), "Vec2.getDotProduct", "Invalid argument 1 'other', expected a Vec2 instance"],
        ["setNull env", @() Vec2.setNull.call(null), "Vec2.setNull", E],
        ["distance type", @() q.getDistanceFrom("x"), "Vec2.getDistanceFrom", "Invalid argument 1 'other', expected a Vec2 instance"],
        ["rotate count", @() q.rotateBy(), "Vec2.rotateBy", "Invalid number of arguments (0), expected at least 1"],
        ["rotate degrees", @() q.rotateBy("90"), "Vec2.rotateBy", "Invalid argument 1 'degrees', expected a float"],
        ["rotate center", @() q.rotateBy(90, 1), "Vec2.rotateBy", "Invalid argument 2 'center', expected a Vec2 instance"],
        ["angleWith type", @() q.getAngleWith(null), "Vec2.getAngleWith", "Invalid argument 1 'other', expected a Vec2 instance"],
        ["between count", @() q.isBetween(q), "Vec2.isBetween", "Invalid number of arguments (1), expected 2"],
        ["between b", @() q.isBetween(q, 2), "Vec2.isBetween", "Invalid argument 2 'b', expected a Vec2 instance"],
        ["interpolated d", @() q.getInterpolated(q, "d"), "Vec2.getInterpolated", "Invalid argument 2 'd', expected a float"],
        ["interpolate count", @() q.interpolate(q, q), "Vec2.interpolate", "Invalid number of arguments (2), expected 3"],
        ["interpolate a", @() q.interpolate(1, q, 1), "Vec2.interpolate", "Invalid argument 1 'a', expected a Vec2 instance"],
        ["add type", @() q.add(1), "Vec2.add", "Invalid argument 1 'rhs', expected a Vec2 instance"],
        ["subtract count", @() q.subtract(), "Vec2.subtract", "Invalid number of arguments (0), expected 1"],
        ["multiply type", @() q.multiply(q), "Vec2.multiply", "Invalid argument 1 'scalar', expected a float"],
        ["plus number", @() q + 1, "Vec2._add", "Invalid argument 1 'rhs', expected a Vec2 instance"],
        ["minus number", @() q - 1, "Vec2._sub", "Invalid argument 1 'rhs', expected a Vec2 instance"],
        ["times vector", @() q * q, "Vec2._mul", "Invalid argument 1 'scalar', expected a float"],
        ["_get type", @() q[0], "Vec2._get", "Invalid argument 1 'index', expected a string"],
        ["_set value", function() { q.x = "1"; }, "Vec2._set", "Invalid argument 2 'value', expected a float"],
        ["_dump stream", @() Vec2._dump(q, q), "Vec2._dump", "Invalid argument 2 'stream', expected a Stream instance"],
        ["_load short", @() Vec2._load(Blob(7)), "Vec2._load", "Read error"],
    ];
    foreach (c in cases) expectError(c[0], c[1], c[2], c[3]);
    expect("unchanged after errors", xy(q), "1,1");
    expectMissing("missing get", @() q.z);
    expectMissing("missing set", function() { q.z = 1; });
    finish();
}
