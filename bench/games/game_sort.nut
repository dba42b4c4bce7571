// Game-like benchmark: sorting records (tables) with script comparators, as a game sorts its
// high-score list, its draw order and its inventory: by score descending then name, by layer
// then depth then id, by a key computed in the comparator; the lists are changed a little
// and sorted again every round. Every comparator is a total order (ids break ties), so any
// correct sort gives the same order. Prints one labelled line per part, then a checksum.

local M = 0x3fffffff;
local seed = 31337;
function rnd(n) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return (seed >> 8) % n;
}

local SYL = ["ka", "ri", "to", "mu", "sa", "le", "no", "vi"];
function name() {
    local s = "";
    for (local i = 2 + rnd(3); i > 0; i--) s += SYL[rnd(SYL.len())];
    return s;
}

local scores = [];
for (local i = 0; i < 3000; i++) scores.push({ id = i, name = name(), score = rnd(100000) });
local sprites = [];
for (local i = 0; i < 3000; i++) sprites.push({ id = i, layer = rnd(4), depth = rnd(1000) });
local items = [];
for (local i = 0; i < 2000; i++) items.push({ id = i, value = rnd(500), weight = 1 + rnd(20) });

function byScore(a, b) {
    if (a.score != b.score) return b.score <=> a.score;
    if (a.name != b.name) return a.name <=> b.name;
    return a.id <=> b.id;
}
function byDrawOrder(a, b) {
    if (a.layer != b.layer) return a.layer - b.layer;
    if (a.depth != b.depth) return a.depth - b.depth;
    return a.id - b.id;
}
local ratioScale = 1000;
function byValueDensity(a, b) {
    local da = a.value * ratioScale / a.weight, db = b.value * ratioScale / b.weight;
    return da != db ? db - da : a.id - b.id;
}

function digest(list, field) {
    local h = 0;
    foreach (i, r in list) h = (h * 31 + r.id * 3 + r[field] + i) & M;
    return h;
}

local check = 0;
for (local round = 0; round < 60; round++) {
    for (local k = 0; k < 200; k++) scores[rnd(scores.len())].score = rnd(100000);
    for (local k = 0; k < 300; k++) sprites[rnd(sprites.len())].depth = rnd(1000);
    for (local k = 0; k < 100; k++) items[rnd(items.len())].value = rnd(500);
    scores.sort(byScore);
    sprites.sort(byDrawOrder);
    items.sort(byValueDensity);
    // a lambda comparator on a slice: the top of the list by name length, then id
    local top = scores.slice(0, 200);
    top.sort(@(a, b) a.name.len() <=> b.name.len() || a.id <=> b.id);
    local h = (digest(scores, "score") + digest(sprites, "depth") * 3 + digest(items, "value") * 7 + digest(top, "id")) & M;
    check = (check * 31 + h) & M;
    if (round % 15 == 14) print("round " + (round + 1) + ": best " + scores[0].name + " " + scores[0].score + " first sprite " + sprites[0].id + " best item " + items[0].id + " digest " + h + "\n");
}
print("checksum: " + check + "\n");
