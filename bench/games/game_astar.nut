// Game-like benchmark: A* path finding on a tile map with a binary heap as the open list.
// The map (160 x 120 tiles) has random walls and a few long barriers; each query runs A*
// with Manhattan distance between random free tiles; heap entries are small arrays
// [f, tie, node], ordered by f then by insertion. Prints one labelled line per part, then a
// checksum.

local M = 0x3fffffff;
local seed = 777;
function rnd(n) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return (seed >> 8) % n;
}

const MW = 160;
const MH = 120;

local map = array(MW * MH, 0);
for (local i = 0; i < MW * MH; i++) if (rnd(100) < 22) map[i] = 1;
for (local b = 0; b < 12; b++) {
    local x = 5 + rnd(MW - 10), y = 5 + rnd(MH - 10), len = 20 + rnd(60);
    local horizontal = b % 2 == 0;
    for (local k = 0; k < len; k++) {
        local tx = horizontal ? x + k : x, ty = horizontal ? y : y + k;
        if (tx < MW && ty < MH) map[ty * MW + tx] = 1;
    }
}

class Heap {
    items = null;
    constructor() { items = []; }
    function less(a, b) { return a[0] < b[0] || (a[0] == b[0] && a[1] < b[1]); }
    function push(e) {
        items.push(e);
        local i = items.len() - 1;
        while (i > 0) {
            local parent = (i - 1) >> 1;
            if (!less(items[i], items[parent])) break;
            local t = items[i]; items[i] = items[parent]; items[parent] = t;
            i = parent;
        }
    }
    function pop() {
        local top = items[0];
        local last = items.pop();
        local n = items.len();
        if (n > 0) {
            items[0] = last;
            local i = 0;
            while (true) {
                local l = 2 * i + 1, r = l + 1, m = i;
                if (l < n && less(items[l], items[m])) m = l;
                if (r < n && less(items[r], items[m])) m = r;
                if (m == i) break;
                local t = items[i]; items[i] = items[m]; items[m] = t;
                i = m;
            }
        }
        return top;
    }
    function len() { return items.len(); }
}

local gscore = array(MW * MH, -1);
local closed = array(MW * MH, 0);
local stamp = 0;
local STEPS = [[1, 0], [-1, 0], [0, 1], [0, -1]];

function astar(sx, sy, gx, gy) {
    stamp++;
    local open = Heap();
    local start = sy * MW + sx, goal = gy * MW + gx;
    local tie = 0;
    gscore[start] = 0;
    closed[start] = -stamp;  // seen in this query
    open.push([abs(gx - sx) + abs(gy - sy), tie++, start]);
    local expanded = 0;
    while (open.len() > 0) {
        local node = open.pop()[2];
        if (closed[node] == stamp) continue;
        closed[node] = stamp;
        expanded++;
        if (node == goal) return [gscore[node], expanded];
        local nx = node % MW, ny = node / MW, g = gscore[node] + 1;
        foreach (d in STEPS) {
            local x = nx + d[0], y = ny + d[1];
            if (x < 0 || y < 0 || x >= MW || y >= MH) continue;
            local n = y * MW + x;
            if (map[n] != 0 || closed[n] == stamp) continue;
            if (closed[n] == -stamp && gscore[n] <= g) continue;
            closed[n] = -stamp;
            gscore[n] = g;
            open.push([g + abs(gx - x) + abs(gy - y), tie++, n]);
        }
    }
    return [-1, expanded];
}

function freeTile() {
    while (true) {
        local x = rnd(MW), y = rnd(MH);
        if (map[y * MW + x] == 0) return [x, y];
    }
}

local check = 0, found = 0, totalLen = 0, totalExpanded = 0;
for (local q = 0; q < 120; q++) {
    local a = freeTile(), b = freeTile();
    local r = astar(a[0], a[1], b[0], b[1]);
    if (r[0] >= 0) { found++; totalLen += r[0]; }
    totalExpanded += r[1];
    check = (check * 31 + r[0] + 7 * r[1]) & M;
    if (q % 30 == 29) print("queries " + (q + 1) + ": found " + found + " length " + totalLen + " expanded " + totalExpanded + "\n");
}
print("checksum: " + check + "\n");
