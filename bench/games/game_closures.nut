// Game-like benchmark: an entity update loop driven by closures. Every entity is a table
// whose behaviour is a closure made by a factory (patrol, chase, orbit, blink), keeping its
// own state in captured locals; events go through a bus of handler closures; timers are
// closures run after a delay. Prints one labelled line per part, then a checksum.

local M = 0x3fffffff;
local seed = 99;
function rnd(n) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return (seed >> 8) % n;
}

local handlers = {};
function on(event, f) {
    if (!(event in handlers)) handlers[event] <- [];
    handlers[event].push(f);
}
function emit(event, a, b) {
    if (!(event in handlers)) return 0;
    local n = 0;
    foreach (h in handlers[event]) n += h(a, b);
    return n;
}

local timers = [];
local now = 0;
function after(delay, f) { timers.push([now + delay, f]); }
function runTimers() {
    local keep = [];
    local ran = 0;
    foreach (t in timers) {
        if (t[0] <= now) { t[1](); ran++; } else keep.push(t);
    }
    timers = keep;
    return ran;
}

function patrol(e, from, to, speed) {
    local dir = 1;
    return function() {
        e.x += dir * speed;
        if (e.x >= to) { e.x = to; dir = -1; emit("turn", e.id, 1); }
        else if (e.x <= from) { e.x = from; dir = 1; emit("turn", e.id, 0); }
    };
}
function chase(e, target, speed) {
    return function() {
        local dx = target.x - e.x, dy = target.y - e.y;
        e.x += dx > speed ? speed : (dx < -speed ? -speed : dx);
        e.y += dy > speed ? speed : (dy < -speed ? -speed : dy);
        if (dx == 0 && dy == 0) emit("reached", e.id, target.id);
    };
}
function orbit(e, cx, cy, r) {
    local phase = 0;
    local offsets = [[r, 0], [r / 2, r / 2], [0, r], [-r / 2, r / 2], [-r, 0], [-r / 2, -r / 2], [0, -r], [r / 2, -r / 2]];
    return function() {
        phase = (phase + 1) % 8;
        local o = offsets[phase];
        e.x = cx + o[0]; e.y = cy + o[1];
    };
}
function blink(e, period) {
    local t = 0;
    return function() {
        if (++t % period == 0) {
            e.visible = !e.visible;
            local id = e.id;
            after(3, function() { e.hp += 1; emit("healed", id, e.hp); });
        }
    };
}

local ents = [];
local leader = { id = 0, x = 500, y = 500, hp = 10, visible = true, think = null };
leader.think = patrol(leader, 100, 900, 7);
ents.push(leader);
for (local i = 1; i < 1200; i++) {
    local e = { id = i, x = rnd(1000), y = rnd(1000), hp = 5, visible = true, think = null };
    switch (i % 4) {
        case 0: e.think = patrol(e, rnd(400), 500 + rnd(400), 1 + rnd(5)); break;
        case 1: e.think = chase(e, ents[rnd(ents.len())], 2 + rnd(3)); break;
        case 2: e.think = orbit(e, rnd(1000), rnd(1000), 8 + rnd(40)); break;
        default: e.think = blink(e, 5 + rnd(20)); break;
    }
    ents.push(e);
}

local counts = { turn = 0, reached = 0, healed = 0 };
on("turn", function(id, d) { counts.turn++; return d; });
on("turn", @(id, d) id & 1);
on("reached", function(id, t) { counts.reached++; return 1; });
on("healed", function(id, hp) { counts.healed++; return hp > 8 ? 1 : 0; });

local check = 0, ran = 0;
for (local f = 0; f < 5000; f++) {
    now = f;
    foreach (e in ents) e.think();
    ran += runTimers();
    if (f % 1250 == 1249) {
        local s = 0;
        foreach (e in ents) s = (s * 7 + e.x * 3 + e.y + e.hp + (e.visible ? 1 : 0)) & M;
        print("frame " + (f + 1) + ": state " + s + " turns " + counts.turn + " reached " + counts.reached + " healed " + counts.healed + " timers " + ran + "\n");
        check = (check * 31 + s) & M;
    }
}
print("checksum: " + check + "\n");
