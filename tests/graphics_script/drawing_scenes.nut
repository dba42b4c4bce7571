// Scenes drawn through the script API; each ends with its frame saved as frame<N>.png. The
// test runs this game batched and with ORVANE_DRAWING=immediate and compares the files.

function Pattern(w, h, seed) {
    local c = Canvas(w, h);
    for (local y = 0; y < h; y++)
        for (local x = 0; x < w; x++)
            c.setPixel(x, y, CreateColor(x * 4 + seed, y * 4 + seed * 3, (x * y + seed) & 255,
                                         (x * 16 + y * 5 + seed * 7) & 255));
    return c;
}

function Shade(i) { return CreateColor(i * 37, 255 - i * 11, i * 73, 128 + (i * 29) % 128); }

saved <- 0;
function Save() {
    saved++;
    CloneFrame().save("frame" + saved + ".png");
}

function main() {
    OpenWindow(200, 150, false);
    local atlas = Texture(Pattern(64, 64, 0));
    local other = Texture(Pattern(20, 12, 40));
    local cells = [];
    for (local i = 0; i < 64; i++) cells.append(Rect((i % 8) * 8, (i / 8) * 8, 8, 8));

    // Sprites of one atlas with masks, other textures, rects, lines and points between them.
    ShowFrame();
    for (local i = 0; i < 300; i++) {
        DrawSubImage(atlas, cells[i & 63], (i * 37) % 190, (i * 23) % 140, i % 3 ? WHITE : Shade(i));
        if (i % 25 == 0) DrawImage(other, (i * 7) % 180, (i * 11) % 138);
        if (i % 40 == 0) DrawRect(Rect((i * 3) % 150, (i * 5) % 100, 30, 20), Shade(i), Shade(i + 1), Shade(i + 2), Shade(i + 3));
    }
    for (local i = 0; i < 80; i++) DrawLine((i * 41) % 200, (i * 17) % 150, (i * 13) % 200, (i * 29) % 150, Shade(i), Shade(i + 5));
    for (local i = 0; i < 120; i++) DrawPoint((i * 53) % 200, (i * 31) % 150, Shade(i));
    Save();

    // Triangles, textured triangles, quads; a scissor change in the middle.
    ShowFrame();
    for (local i = 0; i < 30; i++) {
        local x = (i * 37) % 160, y = (i * 29) % 110;
        DrawTriangle(x, y, x + 40, y + 5, x + 10, y + 35, Shade(i), Shade(i + 5), Shade(i + 9));
        DrawTexturedTriangle(other, -5, -3, 40 + i, 2, 10, 30 + i, x + 5, y, x + 45, y + 8, x, y + 38, Shade(i + 2));
    }
    SetFrameScissor(Rect(20, 20, 120, 90));
    for (local i = 0; i < 20; i++) {
        local x = (i * 47) % 140, y = (i * 31) % 100;
        DrawImageQuad(atlas, x + 30, y, x + 60, y + 30, x + 30, y + 60, x, y + 30);
        DrawSubImageQuad(atlas, cells[i], x, y, x + 70, y + 10, x + 30, y + 25, x + 5, y + 60, Shade(i));
    }
    SetFrameScissor(Rect(0, 0, 200, 150));
    Save();

    // A texture updated between two draws of it, one released while its draw waits, and
    // drawing on after CloneFrame.
    ShowFrame();
    local own = Texture(Pattern(40, 30, 5));
    DrawImage(own, 10, 10);
    own.updatePixels(Pattern(10, 10, 99), Rect(5, 5, 10, 10));
    DrawImage(own, 60, 10);
    local gone = Texture(Pattern(40, 30, 11));
    DrawImage(gone, 110, 10);
    gone = null;
    DrawImage(Texture(Pattern(40, 30, 77)), 110, 60);
    CloneFrame(Rect(0, 0, 1, 1));
    for (local i = 0; i < 100; i++) DrawSubImage(atlas, cells[i & 63], (i * 13) % 190, (i * 7) % 140);
    Save();
    print("saved " + saved);
}
