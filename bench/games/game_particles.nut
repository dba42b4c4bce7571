// Game-like benchmark: a particle system of class instances. Emitters spawn particles every
// frame; each particle moves in fixed point (1/256 pixel), feels gravity and drag, bounces
// off the floor and the walls, fades and dies; dead particles are removed by swapping with
// the last one. Prints one labelled line per part, then a checksum.

local M = 0x3fffffff;
local seed = 4242;
function rnd(n) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return (seed >> 8) % n;
}

const W = 327680;      // 1280 px in 1/256 units
const FLOOR = 184320;  // 720 px
const GRAVITY = 24;

class Particle {
    x = 0; y = 0; vx = 0; vy = 0; life = 0; size = 0; bounces = 0;
    constructor(x_, y_, vx_, vy_, life_) { x = x_; y = y_; vx = vx_; vy = vy_; life = life_; size = 4 + life_ % 5; }
    function update() {
        vy += GRAVITY;
        vx -= vx / 64;
        x += vx; y += vy;
        if (y > FLOOR) { y = 2 * FLOOR - y; vy = -(vy * 3) / 5; bounces++; }
        if (x < 0) { x = -x; vx = -vx; } else if (x > W) { x = 2 * W - x; vx = -vx; }
        life--;
        return life > 0;
    }
    function brightness() { return life * 255 / 120; }
}

class Spark extends Particle {
    function update() {
        size = size > 1 ? size - 1 : 1;
        return base.update();
    }
}

class Emitter {
    x = 0; y = 0; rate = 0; spread = 0; sparks = false;
    constructor(x_, y_, rate_, spread_, sparks_) { x = x_; y = y_; rate = rate_; spread = spread_; sparks = sparks_; }
    function emit(into) {
        for (local i = 0; i < rate; i++) {
            local vx = rnd(spread * 2 + 1) - spread;
            local vy = -rnd(spread * 3) - 200;
            local life = 40 + rnd(80);
            if (sparks && i % 3 == 0) into.push(Spark(x, y, vx * 2, vy, life / 2));
            else into.push(Particle(x, y, vx, vy, life));
        }
    }
}

class System {
    particles = null; emitters = null; emitted = 0; died = 0; bounces = 0;
    constructor() { particles = []; emitters = []; }
    function frame(n) {
        foreach (e in emitters) {
            local before = particles.len();
            e.emit(particles);
            emitted += particles.len() - before;
        }
        local i = 0;
        while (i < particles.len()) {
            local p = particles[i];
            if (p.update()) { i++; continue; }
            bounces += p.bounces;
            died++;
            local last = particles.pop();
            if (i < particles.len()) particles[i] = last;
        }
    }
    function checksum() {
        local c = 0;
        foreach (p in particles) c = (c * 31 + (p.x >> 8) + ((p.y + 65536) >> 8) * 7 + p.brightness() + p.size) & M;
        return c;
    }
}

local sys = System();
for (local k = 0; k < 8; k++) sys.emitters.push(Emitter(20000 + k * 38000, 40000 + (k % 3) * 20000, 12 + k % 4, 300 + k * 40, k % 2 == 1));
local check = 0;
local peak = 0;
for (local f = 0; f < 300; f++) {
    sys.frame(f);
    if (sys.particles.len() > peak) peak = sys.particles.len();
    if (f % 50 == 49) {
        local c = sys.checksum();
        print("frame " + (f + 1) + ": alive " + sys.particles.len() + " sum " + c + "\n");
        check = (check * 31 + c) & M;
    }
}
print("emitted: " + sys.emitted + " died: " + sys.died + " bounces: " + sys.bounces + " peak: " + peak + "\n");
check = (check * 31 + sys.emitted + sys.died + sys.bounces + peak) & M;
print("checksum: " + check + "\n");
