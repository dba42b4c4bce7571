-- Lua 5.4 twin of game_astar.nut: same work, same output. Arrays are 1-based here (index + 1);
-- the heap is the same algorithm with 1-based positions, so it pops in the same order.

local M = 0x3fffffff
local seed = 777
local function rnd(n)
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n
end
local abs = math.abs

local MW, MH = 160, 120

local map = {}
for i = 1, MW * MH do map[i] = 0 end
for i = 1, MW * MH do if rnd(100) < 22 then map[i] = 1 end end
for b = 0, 11 do
    local x, y, len = 5 + rnd(MW - 10), 5 + rnd(MH - 10), 20 + rnd(60)
    local horizontal = b % 2 == 0
    for k = 0, len - 1 do
        local tx, ty
        if horizontal then tx, ty = x + k, y else tx, ty = x, y + k end
        if tx < MW and ty < MH then map[ty * MW + tx + 1] = 1 end
    end
end

local Heap = {}
Heap.__index = Heap
function Heap.new() return setmetatable({ items = {}, n = 0 }, Heap) end
function Heap:less(a, b) return a[1] < b[1] or (a[1] == b[1] and a[2] < b[2]) end
function Heap:push(e)
    local items = self.items
    local i = self.n + 1
    self.n = i
    items[i] = e
    while i > 1 do
        local parent = i // 2
        if not self:less(items[i], items[parent]) then break end
        items[i], items[parent] = items[parent], items[i]
        i = parent
    end
end
function Heap:pop()
    local items = self.items
    local top = items[1]
    local last = items[self.n]
    items[self.n] = nil
    local n = self.n - 1
    self.n = n
    if n > 0 then
        items[1] = last
        local i = 1
        while true do
            local l, m = 2 * i, i
            local r = l + 1
            if l <= n and self:less(items[l], items[m]) then m = l end
            if r <= n and self:less(items[r], items[m]) then m = r end
            if m == i then break end
            items[i], items[m] = items[m], items[i]
            i = m
        end
    end
    return top
end
function Heap:len() return self.n end

local gscore, closed = {}, {}
for i = 1, MW * MH do gscore[i] = -1; closed[i] = 0 end
local stamp = 0
local STEPS = { { 1, 0 }, { -1, 0 }, { 0, 1 }, { 0, -1 } }

local function astar(sx, sy, gx, gy)
    stamp = stamp + 1
    local open = Heap.new()
    local start, goal = sy * MW + sx, gy * MW + gx
    local tie = 0
    gscore[start + 1] = 0
    closed[start + 1] = -stamp
    open:push({ abs(gx - sx) + abs(gy - sy), tie, start }); tie = tie + 1
    local expanded = 0
    while open:len() > 0 do
        local node = open:pop()[3]
        if closed[node + 1] ~= stamp then
            closed[node + 1] = stamp
            expanded = expanded + 1
            if node == goal then return { gscore[node + 1], expanded } end
            local nx, ny, g = node % MW, node // MW, gscore[node + 1] + 1
            for _, d in ipairs(STEPS) do
                local x, y = nx + d[1], ny + d[2]
                if not (x < 0 or y < 0 or x >= MW or y >= MH) then
                    local n = y * MW + x
                    if not (map[n + 1] ~= 0 or closed[n + 1] == stamp) and
                       not (closed[n + 1] == -stamp and gscore[n + 1] <= g) then
                        closed[n + 1] = -stamp
                        gscore[n + 1] = g
                        open:push({ g + abs(gx - x) + abs(gy - y), tie, n }); tie = tie + 1
                    end
                end
            end
        end
    end
    return { -1, expanded }
end

local function freeTile()
    while true do
        local x = rnd(MW)
        local y = rnd(MH)
        if map[y * MW + x + 1] == 0 then return { x, y } end
    end
end

local check, found, totalLen, totalExpanded = 0, 0, 0, 0
for q = 0, 119 do
    local a = freeTile()
    local b = freeTile()
    local r = astar(a[1], a[2], b[1], b[2])
    if r[1] >= 0 then found = found + 1; totalLen = totalLen + r[1] end
    totalExpanded = totalExpanded + r[2]
    check = (check * 31 + r[1] + 7 * r[2]) & M
    if q % 30 == 29 then
        io.write("queries " .. (q + 1) .. ": found " .. found .. " length " .. totalLen .. " expanded " .. totalExpanded .. "\n")
    end
end
io.write("checksum: " .. check .. "\n")
