// The sprite sheet gfx/sprites.png and text drawn with its font.
//
// The sheet is made by tools/make_demo_assets.py; the rectangles below follow its layout.
// A texture is drawn whole with DrawImage, or one picture of it with DrawSubImage and a
// source Rect. The optional last argument of every image drawing function is a mask: the
// texels are multiplied by it, so WHITE draws them unchanged and any other colour tints them.
// Ships, shots and the font share this one texture, so that draws of them in a row go to the
// graphics card as one batch (docs/guide.md, "Drawing fast").

Sprites <- {
    sheet = null,                        // the Texture, loaded by LoadSprites
    player = Rect(0, 0, 32, 32),
    enemy = [Rect(32, 0, 32, 32), Rect(64, 0, 32, 32)],   // two animation frames
    explosion = Rect(96, 0, 32, 32),
    bullet = Rect(128, 0, 4, 12),
    star = Rect(136, 0, 12, 12),
    // The player's cockpit: a solid 8 x 8 block at this offset in its picture (the end-to-end
    // test looks for its colour in a captured frame).
    playerCore = { x = 12, y = 14, size = 8 }
};

// The font: 8 x 12 cells for these characters, 32 cells to a row, from y = 64 on.
FontChars <- "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ:-!. ";
FontCell <- { width = 8, height = 12 };

// One source Rect per character, made once rather than on every draw.
FontGlyphs <- {};

function LoadSprites() {
    // Textures live in video memory: the window must be open before this runs.
    Sprites.sheet = Texture.Load("gfx/sprites.png");
    foreach (i, ch in FontChars) {
        FontGlyphs[ch] <- Rect((i % 32) * FontCell.width, 64 + (i / 32) * FontCell.height,
                               FontCell.width, FontCell.height);
    }
}

// Draws text (upper-case letters, digits and ":-!. ") with its top-left corner at x, y.
// The font is white, so color is the text colour. With a scale above 1 each glyph is
// stretched over a larger quad with DrawSubImageQuad.
function DrawText(text, x, y, color = WHITE, scale = 1) {
    local w = FontCell.width * scale, h = FontCell.height * scale;
    foreach (ch in text.toupper()) {
        local glyph = ch in FontGlyphs ? FontGlyphs[ch] : FontGlyphs[' '];
        if (scale == 1)
            DrawSubImage(Sprites.sheet, glyph, x, y, color);
        else
            DrawSubImageQuad(Sprites.sheet, glyph, x, y, x + w, y, x + w, y + h, x, y + h, color);
        x += w;
    }
}

// Width in pixels of text drawn by DrawText, for centring.
function TextWidth(text, scale = 1) {
    return text.len() * FontCell.width * scale;
}
