// Game-like benchmark: a spatial-hash broad phase. Boxes of a few sizes move and bounce in a
// 4096 x 4096 world; every frame the grid (an integer-keyed table of cell arrays) is built
// again, every box is inserted into the cells it covers, and the pairs sharing a cell are
// tested for overlap, each pair once (the lower id tests, a per-frame mark table skips
// repeats). Prints one labelled line per part, then a checksum.

local M = 0x3fffffff;
local seed = 5150;
function rnd(n) {
    seed = (seed * 1103515245 + 12345) & 0x7fffffff;
    return (seed >> 8) % n;
}

const WORLD = 4096;
const CELL = 128;
const SHIFT = 7;
const ROW = 64;  // cells per row (WORLD / CELL)

class Box {
    id = 0; x = 0; y = 0; w = 0; h = 0; vx = 0; vy = 0; hits = 0;
    constructor(id_) {
        id = id_;
        w = 8 + rnd(3) * 24; h = 8 + rnd(3) * 24;
        x = rnd(WORLD - w); y = rnd(WORLD - h);
        vx = rnd(11) - 5; vy = rnd(11) - 5;
    }
    function move() {
        x += vx; y += vy;
        if (x < 0) { x = 0; vx = -vx; } else if (x + w > WORLD) { x = WORLD - w; vx = -vx; }
        if (y < 0) { y = 0; vy = -vy; } else if (y + h > WORLD) { y = WORLD - h; vy = -vy; }
    }
    function overlaps(o) { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
}

local boxes = [];
for (local i = 0; i < 2500; i++) boxes.push(Box(i));

local check = 0, totalPairs = 0, totalTests = 0;
for (local frame = 0; frame < 240; frame++) {
    foreach (b in boxes) b.move();
    local grid = {};
    foreach (b in boxes) {
        local cx0 = b.x >> SHIFT, cy0 = b.y >> SHIFT, cx1 = (b.x + b.w - 1) >> SHIFT, cy1 = (b.y + b.h - 1) >> SHIFT;
        for (local cy = cy0; cy <= cy1; cy++) {
            for (local cx = cx0; cx <= cx1; cx++) {
                local key = cy * ROW + cx;
                local cell = grid.rawin(key) ? grid[key] : (grid[key] <- []);
                cell.push(b);
            }
        }
    }
    local pairs = 0, tests = 0;
    local seen = {};
    foreach (key, cell in grid) {
        local n = cell.len();
        for (local i = 0; i < n; i++) {
            local a = cell[i];
            for (local j = i + 1; j < n; j++) {
                local b = cell[j];
                local lo = a.id < b.id ? a : b, hi = a.id < b.id ? b : a;
                local pk = lo.id * 4096 + hi.id;
                if (pk in seen) continue;
                seen[pk] <- true;
                tests++;
                if (lo.overlaps(hi)) { pairs++; lo.hits++; hi.hits++; }
            }
        }
    }
    totalPairs += pairs;
    totalTests += tests;
    check = (check * 31 + pairs * 7 + tests) & M;
    if (frame % 60 == 59) print("frame " + (frame + 1) + ": cells " + grid.len() + " tests " + tests + " pairs " + pairs + "\n");
}
local h = 0;
foreach (b in boxes) h = (h * 31 + b.hits + b.x + b.y * 3) & M;
print("pairs: " + totalPairs + " tests: " + totalTests + " boxes: " + h + "\n");
print("checksum: " + ((check * 31 + h) & M) + "\n");
