-- Lua 5.4 twin of game_sort.nut: same work, same output. table.sort takes a "less than"
-- function, so each three-way comparator is wrapped; the orders are total, so the unstable
-- table.sort gives the same order as Squirrel's sort.

local M = 0x3fffffff
local seed = 31337
local function rnd(n)
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n
end
local function cmp(a, b) return a < b and -1 or (a > b and 1 or 0) end

local SYL = { "ka", "ri", "to", "mu", "sa", "le", "no", "vi" }
local function name()
    local s = ""
    local i = 2 + rnd(3)
    while i > 0 do s = s .. SYL[rnd(#SYL) + 1]; i = i - 1 end
    return s
end

local scores = {}
for i = 0, 2999 do local n = name(); scores[#scores + 1] = { id = i, name = n, score = rnd(100000) } end
local sprites = {}
for i = 0, 2999 do local l = rnd(4); sprites[#sprites + 1] = { id = i, layer = l, depth = rnd(1000) } end
local items = {}
for i = 0, 1999 do local v = rnd(500); items[#items + 1] = { id = i, value = v, weight = 1 + rnd(20) } end

local function byScore(a, b)
    if a.score ~= b.score then return cmp(b.score, a.score) end
    if a.name ~= b.name then return cmp(a.name, b.name) end
    return cmp(a.id, b.id)
end
local function byDrawOrder(a, b)
    if a.layer ~= b.layer then return a.layer - b.layer end
    if a.depth ~= b.depth then return a.depth - b.depth end
    return a.id - b.id
end
local ratioScale = 1000
local function byValueDensity(a, b)
    local da, db = a.value * ratioScale // a.weight, b.value * ratioScale // b.weight
    if da ~= db then return db - da end
    return a.id - b.id
end
local function byNameLength(a, b)
    local c = cmp(#a.name, #b.name)
    if c ~= 0 then return c end
    return cmp(a.id, b.id)
end

local function digest(list, field)
    local h = 0
    for i, r in ipairs(list) do h = (h * 31 + r.id * 3 + r[field] + i - 1) & M end
    return h
end

local check = 0
for round = 0, 59 do
    for k = 1, 200 do scores[rnd(#scores) + 1].score = rnd(100000) end
    for k = 1, 300 do sprites[rnd(#sprites) + 1].depth = rnd(1000) end
    for k = 1, 100 do items[rnd(#items) + 1].value = rnd(500) end
    table.sort(scores, function(a, b) return byScore(a, b) < 0 end)
    table.sort(sprites, function(a, b) return byDrawOrder(a, b) < 0 end)
    table.sort(items, function(a, b) return byValueDensity(a, b) < 0 end)
    local top = table.move(scores, 1, 200, 1, {})
    table.sort(top, function(a, b) return byNameLength(a, b) < 0 end)
    local h = (digest(scores, "score") + digest(sprites, "depth") * 3 + digest(items, "value") * 7 + digest(top, "id")) & M
    check = (check * 31 + h) & M
    if round % 15 == 14 then
        io.write("round " .. (round + 1) .. ": best " .. scores[1].name .. " " .. scores[1].score .. " first sprite " ..
                 sprites[1].id .. " best item " .. items[1].id .. " digest " .. h .. "\n")
    end
end
io.write("checksum: " .. check .. "\n")
