// Game-like benchmark: building save files as text. A game state of nested tables and arrays
// (player, inventory, rooms, quests, flags) is written out as indented "key = value" lines:
// keys in sorted order, strings quoted with escapes, a line per value, parts joined from
// arrays of lines. Each save changes the state a little first; the text is then scanned back
// (line count, value count, a hash of every character). Prints one labelled line per part,
// then a checksum.

local M = 0x3fffffff;
local seed = 2024;
function rnd(n) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return (seed >> 8) % n;
}

local NAMES = ["sword", "shield", "potion \"red\"", "map\\old", "key", "lamp", "rope", "gem", "scroll", "bread"];

function makeState() {
    local inv = [];
    for (local i = 0; i < 40; i++) inv.push({ name = NAMES[rnd(NAMES.len())], count = 1 + rnd(9), weight = rnd(50), slot = i });
    local rooms = {};
    for (local i = 0; i < 60; i++) rooms["room" + i] <- { visited = rnd(2) == 1, items = rnd(5), label = "Room #" + i };
    local quests = [];
    for (local i = 0; i < 25; i++) quests.push({ id = i, stage = rnd(6), title = "Quest " + NAMES[i % NAMES.len()] });
    return { player = { name = "Hero", level = 1, hp = 100, x = 0, y = 0 }, inventory = inv, rooms = rooms, quests = quests, turn = 0 };
}

function escape(s) {
    local out = "";
    local start = 0;
    for (local i = 0; i < s.len(); i++) {
        local c = s[i];
        if (c == '"' || c == '\\') {
            out += s.slice(start, i) + "\\" + c.tochar();
            start = i + 1;
        }
    }
    return out + s.slice(start);
}

function sortedKeys(t) {
    local keys = [];
    foreach (k, v in t) keys.push(k);
    keys.sort();
    return keys;
}

function write(lines, indent, key, v) {
    switch (typeof v) {
        case "table":
            lines.push(indent + key + " {");
            foreach (k in sortedKeys(v)) write(lines, indent + "  ", k, v[k]);
            lines.push(indent + "}");
            break;
        case "array":
            lines.push(indent + key + " [" + v.len() + "]");
            foreach (i, x in v) write(lines, indent + "  ", "#" + i, x);
            lines.push(indent + "]");
            break;
        case "string": lines.push(indent + key + " = \"" + escape(v) + "\""); break;
        case "bool": lines.push(indent + key + " = " + (v ? "yes" : "no")); break;
        default: lines.push(indent + key + " = " + v); break;
    }
}

function join(lines) {
    // joined in chunks so that no single string grows one line at a time
    local chunks = [];
    local chunk = "";
    foreach (i, l in lines) {
        chunk += l + "\n";
        if (i % 64 == 63) { chunks.push(chunk); chunk = ""; }
    }
    local s = "";
    foreach (c in chunks) s += c;
    return s + chunk;
}

function scan(text) {
    local lines = 0, values = 0, h = 0;
    for (local i = 0; i < text.len(); i++) {
        local c = text[i];
        h = (h * 31 + c) & M;
        if (c == '\n') lines++;
        else if (c == '=') values++;
    }
    return [lines, values, h];
}

local state = makeState();
local check = 0, bytes = 0;
for (local save = 0; save < 450; save++) {
    state.turn++;
    state.player.x += rnd(5) - 2;
    state.player.y += rnd(5) - 2;
    state.player.hp = 50 + rnd(50);
    local it = state.inventory[rnd(state.inventory.len())];
    it.count = (it.count + 1) % 10;
    state.rooms["room" + rnd(60)].visited = true;
    state.quests[rnd(state.quests.len())].stage++;
    if (save % 10 == 0) state.player.level++;
    local lines = [];
    write(lines, "", "save", state);
    local text = join(lines);
    local r = scan(text);
    bytes += text.len();
    check = (check * 31 + r[2] + r[1] * 7 + r[0]) & M;
    if (save % 90 == 89) print("save " + (save + 1) + ": " + text.len() + " bytes, " + r[0] + " lines, " + r[1] + " values, hash " + r[2] + "\n");
}
print("bytes: " + bytes + "\n");
print("checksum: " + check + "\n");
