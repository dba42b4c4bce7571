function inner() {
    return Vec2(1, 2).getDotProduct(5);
}
function main() {
    try { inner(); } catch (e) { print(e); }
    try { Rect(1, 2, "a", 4); } catch (e) { print(e); }
    try { Assert(false); } catch (e) { print(e); }
    // Called through a native frame (the array's map): the position is main's line.
    try { ["x"].map(Sleep); } catch (e) { print(e); }
    try { ::Sleep.call(this, "a", 2); } catch (e) { print(e); }
}
