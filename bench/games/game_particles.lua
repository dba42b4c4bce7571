-- Lua 5.4 twin of game_particles.nut: same work, same output. Classes are metatables;
-- integer division truncates toward zero as in Squirrel.

local M = 0x3fffffff
local seed = 4242
local function rnd(n)
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n
end
local function tdiv(a, b)  -- b > 0
    if a >= 0 then return a // b end
    return -((-a) // b)
end

local W = 327680
local FLOOR = 184320
local GRAVITY = 24

local Particle = {}
Particle.__index = Particle
function Particle.init(o, x, y, vx, vy, life)
    o.x = x; o.y = y; o.vx = vx; o.vy = vy; o.life = life; o.size = 4 + life % 5; o.bounces = 0
    return o
end
function Particle.new(x, y, vx, vy, life) return Particle.init(setmetatable({}, Particle), x, y, vx, vy, life) end
function Particle:update()
    self.vy = self.vy + GRAVITY
    self.vx = self.vx - tdiv(self.vx, 64)
    self.x = self.x + self.vx; self.y = self.y + self.vy
    if self.y > FLOOR then
        self.y = 2 * FLOOR - self.y; self.vy = tdiv(-(self.vy * 3), 5); self.bounces = self.bounces + 1
    end
    if self.x < 0 then self.x = -self.x; self.vx = -self.vx
    elseif self.x > W then self.x = 2 * W - self.x; self.vx = -self.vx end
    self.life = self.life - 1
    return self.life > 0
end
function Particle:brightness() return self.life * 255 // 120 end

local Spark = setmetatable({}, { __index = Particle })
Spark.__index = Spark
function Spark.new(x, y, vx, vy, life) return Particle.init(setmetatable({}, Spark), x, y, vx, vy, life) end
function Spark:update()
    self.size = self.size > 1 and self.size - 1 or 1
    return Particle.update(self)
end

local Emitter = {}
Emitter.__index = Emitter
function Emitter.new(x, y, rate, spread, sparks)
    return setmetatable({ x = x, y = y, rate = rate, spread = spread, sparks = sparks }, Emitter)
end
function Emitter:emit(into)
    for i = 0, self.rate - 1 do
        local vx = rnd(self.spread * 2 + 1) - self.spread
        local vy = -rnd(self.spread * 3) - 200
        local life = 40 + rnd(80)
        if self.sparks and i % 3 == 0 then into[#into + 1] = Spark.new(self.x, self.y, vx * 2, vy, life // 2)
        else into[#into + 1] = Particle.new(self.x, self.y, vx, vy, life) end
    end
end

local System = {}
System.__index = System
function System.new() return setmetatable({ particles = {}, emitters = {}, emitted = 0, died = 0, bounces = 0 }, System) end
function System:frame(n)
    local particles = self.particles
    for _, e in ipairs(self.emitters) do
        local before = #particles
        e:emit(particles)
        self.emitted = self.emitted + #particles - before
    end
    local i = 1
    while i <= #particles do
        local p = particles[i]
        if p:update() then
            i = i + 1
        else
            self.bounces = self.bounces + p.bounces
            self.died = self.died + 1
            local last = particles[#particles]
            particles[#particles] = nil
            if i <= #particles then particles[i] = last end
        end
    end
end
function System:checksum()
    local c = 0
    for _, p in ipairs(self.particles) do
        c = (c * 31 + (p.x >> 8) + ((p.y + 65536) >> 8) * 7 + p:brightness() + p.size) & M
    end
    return c
end

local sys = System.new()
for k = 0, 7 do
    sys.emitters[#sys.emitters + 1] = Emitter.new(20000 + k * 38000, 40000 + (k % 3) * 20000, 12 + k % 4, 300 + k * 40, k % 2 == 1)
end
local check = 0
local peak = 0
for f = 0, 299 do
    sys:frame(f)
    if #sys.particles > peak then peak = #sys.particles end
    if f % 50 == 49 then
        local c = sys:checksum()
        io.write("frame " .. (f + 1) .. ": alive " .. #sys.particles .. " sum " .. c .. "\n")
        check = (check * 31 + c) & M
    end
end
io.write("emitted: " .. sys.emitted .. " died: " .. sys.died .. " bounces: " .. sys.bounces .. " peak: " .. peak .. "\n")
check = (check * 31 + sys.emitted + sys.died + sys.bounces + peak) & M
io.write("checksum: " .. check .. "\n")
