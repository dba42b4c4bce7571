// The sprite sheet gfx/sprites.png.
//
// The sheet is made by tools/make_demo_assets.py; the rectangles below follow its layout.
// A texture is drawn whole with DrawImage, or one picture of it with DrawSubImage and a
// source Rect. The optional last argument of every image drawing function is a mask: the
// texels are multiplied by it, so WHITE draws them unchanged and any other colour tints them.
// Ships, shots and pickups share this one texture, so that draws of them in a row go to the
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

function LoadSprites() {
    // Textures live in video memory: the window must be open before this runs.
    Sprites.sheet = Texture.Load("gfx/sprites.png");
}
