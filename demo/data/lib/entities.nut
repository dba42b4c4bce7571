// The things on screen: the player's ship, bullets, enemies, explosions, bonus stars and the
// scrolling star field. Each has update() (one frame of movement, false once it is gone)
// and draw(). Positions are the top-left corner of the picture, in window pixels.

ScreenWidth <- 640;
ScreenHeight <- 480;
GroundY <- 464;        // enemies that pass this line cost a life

// Returns a random integer in lo .. hi.
function RandomInt(lo, hi) {
    return lo + (Random() * (hi - lo)).tointeger();
}

class Player {
    x = 0;
    y = 0;
    cooldown = 0;       // frames until the next shot
    invulnerable = 0;   // frames of blinking after a hit
    drawn = false;      // whether the last draw() showed the ship

    constructor() {
        x = (ScreenWidth - 32) / 2;
        y = GroundY - 40;
    }

    function update(controls, bullets, sounds) {
        if (controls.left) x -= 5;
        if (controls.right) x += 5;
        x = x < 0 ? 0 : (x > ScreenWidth - 32 ? ScreenWidth - 32 : x);
        if (cooldown > 0) cooldown--;
        if ((controls.firePressed || controls.fire) && cooldown == 0) {
            bullets.append(Bullet(x + 14, y - 8));
            sounds.play("shoot", RandomInt(90, 111));   // each shot a little different
            cooldown = 10;
        }
        if (invulnerable > 0) invulnerable--;
    }

    // A smaller box than the picture, so that a near miss is a miss.
    function hitBox() {
        return Rect(x + 6, y + 6, 20, 24);
    }

    function draw() {
        // Blink while invulnerable: shown on every other group of four frames.
        drawn = invulnerable == 0 || (invulnerable / 4) % 2 == 0;
        if (drawn)
            DrawSubImage(Sprites.sheet, Sprites.player, x, y);
    }
}

class Bullet {
    x = 0;
    y = 0;
    constructor(x, y) { this.x = x; this.y = y; }
    function update() { y -= 9; return y > -12; }
    function hitBox() { return Rect(x, y, 4, 12); }
    function draw() { DrawSubImage(Sprites.sheet, Sprites.bullet, x, y); }
}

class Enemy {
    x = 0;           // whole pixels
    y = 0.0;         // fractional: enemies fall less than a pixel a frame
    baseX = 0.0;
    speed = 1.0;
    age = 0;
    flash = 0;       // frames of red tint after being hit
    health = 2;

    constructor(level) {
        baseX = RandomInt(16, ScreenWidth - 48).tofloat();
        x = baseX.tointeger();
        y = -32.0;
        speed = 0.8 + Random() * (0.8 + level * 0.15);
    }

    // False once it has passed the ground line.
    function update() {
        age++;
        y += speed;
        x = positionAfter(0);
        if (flash > 0) flash--;
        return y < GroundY;
    }

    // The x position frames from now: it sways from side to side.
    function positionAfter(frames) {
        return (baseX + 24 * sin((age + frames) * 0.05)).tointeger();
    }

    function hitBox() { return Rect(x + 4, y.tointeger() + 4, 24, 26); }

    function draw() {
        local frame = Sprites.enemy[(age / 15) % 2];
        // A mask tints the picture: red while hit, otherwise unchanged.
        local mask = flash > 0 ? CreateColor(255, 80, 80) : WHITE;
        DrawSubImage(Sprites.sheet, frame, x, y.tointeger(), mask);
    }
}

class Explosion {
    cx = 0;
    cy = 0;
    age = 0;
    constructor(cx, cy) { this.cx = cx; this.cy = cy; }
    function update() { return ++age < 24; }
    function draw() {
        // Grows over its life and fades out: a quad of changing size, alpha in the mask.
        local half = 8 + age;
        local alpha = 255 - age * 10;
        DrawSubImageQuad(Sprites.sheet, Sprites.explosion,
                         cx - half, cy - half, cx + half, cy - half,
                         cx + half, cy + half, cx - half, cy + half,
                         CreateColor(255, 255, 255, alpha));
    }
}

class BonusStar {
    x = 0;
    y = -12;
    constructor() { x = RandomInt(20, ScreenWidth - 32); }
    function update() { y += 2; return y < GroundY; }
    function hitBox() { return Rect(x, y, 12, 12); }
    function draw() { DrawSubImage(Sprites.sheet, Sprites.star, x, y); }
}

// Background stars: points in three layers, the nearer ones brighter and faster.
class StarField {
    stars = null;   // arrays [x, y, layer]

    constructor(count) {
        stars = [];
        for (local i = 0; i < count; i++)
            stars.append([RandomInt(0, ScreenWidth - 1), RandomInt(0, ScreenHeight - 1), i % 3]);
    }

    function update() {
        foreach (star in stars) {
            star[1] += star[2] + 1;
            if (star[1] >= ScreenHeight) {
                star[1] = 0;
                star[0] = RandomInt(0, ScreenWidth - 1);
            }
        }
    }

    function draw() {
        local shades = [CreateColor(90, 90, 120), CreateColor(160, 160, 200), WHITE];
        foreach (star in stars)
            DrawPoint(star[0], star[1], shades[star[2]]);
    }
}
