-- Lua 5.4 twin of game_broadphase.nut: same work, same output. Boxes are metatable objects;
-- the grid is an integer-keyed table of cell arrays; pair counts do not depend on the order
-- in which the cells are visited.

local M = 0x3fffffff
local seed = 5150
local function rnd(n)
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n
end

local WORLD, CELL, SHIFT, ROW = 4096, 128, 7, 64

local Box = {}
Box.__index = Box
function Box.new(id)
    local b = setmetatable({ id = id, hits = 0 }, Box)
    b.w = 8 + rnd(3) * 24; b.h = 8 + rnd(3) * 24
    b.x = rnd(WORLD - b.w); b.y = rnd(WORLD - b.h)
    b.vx = rnd(11) - 5; b.vy = rnd(11) - 5
    return b
end
function Box:move()
    self.x = self.x + self.vx; self.y = self.y + self.vy
    if self.x < 0 then self.x = 0; self.vx = -self.vx
    elseif self.x + self.w > WORLD then self.x = WORLD - self.w; self.vx = -self.vx end
    if self.y < 0 then self.y = 0; self.vy = -self.vy
    elseif self.y + self.h > WORLD then self.y = WORLD - self.h; self.vy = -self.vy end
end
function Box:overlaps(o)
    return self.x < o.x + o.w and o.x < self.x + self.w and self.y < o.y + o.h and o.y < self.y + self.h
end

local boxes = {}
for i = 0, 2499 do boxes[#boxes + 1] = Box.new(i) end

local check, totalPairs, totalTests = 0, 0, 0
for frame = 0, 239 do
    for _, b in ipairs(boxes) do b:move() end
    local grid = {}
    local ncells = 0
    for _, b in ipairs(boxes) do
        local cx0, cy0, cx1, cy1 = b.x >> SHIFT, b.y >> SHIFT, (b.x + b.w - 1) >> SHIFT, (b.y + b.h - 1) >> SHIFT
        for cy = cy0, cy1 do
            for cx = cx0, cx1 do
                local key = cy * ROW + cx
                local cell = grid[key]
                if cell == nil then cell = {}; grid[key] = cell; ncells = ncells + 1 end
                cell[#cell + 1] = b
            end
        end
    end
    local pairs_, tests = 0, 0
    local seen = {}
    for key, cell in pairs(grid) do
        local n = #cell
        for i = 1, n do
            local a = cell[i]
            for j = i + 1, n do
                local b = cell[j]
                local lo, hi
                if a.id < b.id then lo, hi = a, b else lo, hi = b, a end
                local pk = lo.id * 4096 + hi.id
                if not seen[pk] then
                    seen[pk] = true
                    tests = tests + 1
                    if lo:overlaps(hi) then pairs_ = pairs_ + 1; lo.hits = lo.hits + 1; hi.hits = hi.hits + 1 end
                end
            end
        end
    end
    totalPairs = totalPairs + pairs_
    totalTests = totalTests + tests
    check = (check * 31 + pairs_ * 7 + tests) & M
    if frame % 60 == 59 then
        io.write("frame " .. (frame + 1) .. ": cells " .. ncells .. " tests " .. tests .. " pairs " .. pairs_ .. "\n")
    end
end
local h = 0
for _, b in ipairs(boxes) do h = (h * 31 + b.hits + b.x + b.y * 3) & M end
io.write("pairs: " .. totalPairs .. " tests: " .. totalTests .. " boxes: " .. h .. "\n")
io.write("checksum: " .. ((check * 31 + h) & M) .. "\n")
