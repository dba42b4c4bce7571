-- Lua 5.4 twin of game_closures.nut: same work, same output. Integer division truncates
-- toward zero as in Squirrel.

local M = 0x3fffffff
local seed = 99
local function rnd(n)
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n
end
local function tdiv(a, b)  -- b > 0
    if a >= 0 then return a // b end
    return -((-a) // b)
end

local handlers = {}
local function on(event, f)
    if handlers[event] == nil then handlers[event] = {} end
    local list = handlers[event]
    list[#list + 1] = f
end
local function emit(event, a, b)
    local list = handlers[event]
    if list == nil then return 0 end
    local n = 0
    for _, h in ipairs(list) do n = n + h(a, b) end
    return n
end

local timers = {}
local now = 0
local function after(delay, f) timers[#timers + 1] = { now + delay, f } end
local function runTimers()
    local keep = {}
    local ran = 0
    for _, t in ipairs(timers) do
        if t[1] <= now then t[2](); ran = ran + 1 else keep[#keep + 1] = t end
    end
    timers = keep
    return ran
end

local function patrol(e, from, to, speed)
    local dir = 1
    return function()
        e.x = e.x + dir * speed
        if e.x >= to then e.x = to; dir = -1; emit("turn", e.id, 1)
        elseif e.x <= from then e.x = from; dir = 1; emit("turn", e.id, 0) end
    end
end
local function chase(e, target, speed)
    return function()
        local dx, dy = target.x - e.x, target.y - e.y
        e.x = e.x + (dx > speed and speed or (dx < -speed and -speed or dx))
        e.y = e.y + (dy > speed and speed or (dy < -speed and -speed or dy))
        if dx == 0 and dy == 0 then emit("reached", e.id, target.id) end
    end
end
local function orbit(e, cx, cy, r)
    local phase = 0
    local h, nh = tdiv(r, 2), tdiv(-r, 2)
    local offsets = { { r, 0 }, { h, h }, { 0, r }, { nh, h }, { -r, 0 }, { nh, nh }, { 0, -r }, { h, nh } }
    return function()
        phase = (phase + 1) % 8
        local o = offsets[phase + 1]
        e.x = cx + o[1]; e.y = cy + o[2]
    end
end
local function blink(e, period)
    local t = 0
    return function()
        t = t + 1
        if t % period == 0 then
            e.visible = not e.visible
            local id = e.id
            after(3, function() e.hp = e.hp + 1; emit("healed", id, e.hp) end)
        end
    end
end

local ents = {}
local leader = { id = 0, x = 500, y = 500, hp = 10, visible = true, think = nil }
leader.think = patrol(leader, 100, 900, 7)
ents[#ents + 1] = leader
for i = 1, 1199 do
    local x = rnd(1000)
    local y = rnd(1000)
    local e = { id = i, x = x, y = y, hp = 5, visible = true, think = nil }
    local kind = i % 4
    if kind == 0 then
        local from = rnd(400)
        local to = 500 + rnd(400)
        e.think = patrol(e, from, to, 1 + rnd(5))
    elseif kind == 1 then
        local target = ents[rnd(#ents) + 1]
        e.think = chase(e, target, 2 + rnd(3))
    elseif kind == 2 then
        local cx = rnd(1000)
        local cy = rnd(1000)
        e.think = orbit(e, cx, cy, 8 + rnd(40))
    else
        e.think = blink(e, 5 + rnd(20))
    end
    ents[#ents + 1] = e
end

local counts = { turn = 0, reached = 0, healed = 0 }
on("turn", function(id, d) counts.turn = counts.turn + 1; return d end)
on("turn", function(id, d) return id & 1 end)
on("reached", function(id, t) counts.reached = counts.reached + 1; return 1 end)
on("healed", function(id, hp) counts.healed = counts.healed + 1; return hp > 8 and 1 or 0 end)

local check, ran = 0, 0
for f = 0, 4999 do
    now = f
    for _, e in ipairs(ents) do e.think() end
    ran = ran + runTimers()
    if f % 1250 == 1249 then
        local s = 0
        for _, e in ipairs(ents) do s = (s * 7 + e.x * 3 + e.y + e.hp + (e.visible and 1 or 0)) & M end
        io.write("frame " .. (f + 1) .. ": state " .. s .. " turns " .. counts.turn .. " reached " .. counts.reached ..
                 " healed " .. counts.healed .. " timers " .. ran .. "\n")
        check = (check * 31 + s) & M
    end
end
io.write("checksum: " .. check .. "\n")
