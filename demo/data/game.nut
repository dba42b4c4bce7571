// The bundled demo: a short tour of the script API, written to output.txt.
// main receives the -arg values of the command line.

function describeRect(name, r) {
    print(name + ": x = " + r.x + ", y = " + r.y + ", width = " + r.width + ", height = " + r.height);
}

function main(...) {
    print("Hello from Orvane " + ORVANE_MAJOR + "." + ORVANE_MINOR + "." + ORVANE_PATCH +
          " on Squirrel " + SQUIRREL_MAJOR + "." + SQUIRREL_MINOR + "." + SQUIRREL_PATCH);
    print("main called with " + vargv.len() + " argument(s)");
    foreach (i, arg in vargv) print("  argument " + i + ": " + arg);

    // Rectangles have inclusive corners.
    local screen = Rect(0, 0, 640, 480);
    local sprite = Rect(600, 440, 64, 64);
    describeRect("screen", screen);
    describeRect("visible part of the sprite", screen.getIntersection(sprite));

    // Vectors: a point turned a quarter round the centre of the screen.
    local centre = Vec2(320, 240);
    local p = Vec2(420, 240);
    p.rotateBy(90, centre);
    print("point after a quarter turn: " + format("%.1f, %.1f", p.x, p.y) +
          ", angle " + format("%.1f", (p - centre).getAngle()));

    // A blob written as a stream, read back and shown byte by byte.
    local b = Blob();
    b.writeString("Orvane");
    b.writeNumber('w', 2026);
    b.seek(0);
    local text = b.readString(6);
    local year = b.readNumber('w');
    local hex = "";
    foreach (i, byte in b) hex += format("%02X ", byte);
    print("blob: " + text + " " + year + " = " + hex);

    local now = GetTimeInfo(GetTime(), true);
    print(format("UTC date: %04d-%02d-%02d", now.year, now.month, now.day));
    print("bye");
}
