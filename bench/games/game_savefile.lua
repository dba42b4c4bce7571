-- Lua 5.4 twin of game_savefile.nut: same work, same output. Arrays are 1-based here; the
-- lines written and the text built are the same byte for byte.

local M = 0x3fffffff
local seed = 2024
local function rnd(n)
    seed = (seed * 1103515245 + 12345) & 0x7fffffff
    return (seed >> 8) % n
end

local NAMES = { "sword", "shield", "potion \"red\"", "map\\old", "key", "lamp", "rope", "gem", "scroll", "bread" }

local function makeState()
    local inv = {}
    for i = 0, 39 do
        local name = NAMES[rnd(#NAMES) + 1]
        local count = 1 + rnd(9)
        inv[#inv + 1] = { name = name, count = count, weight = rnd(50), slot = i }
    end
    local rooms = {}
    for i = 0, 59 do
        local visited = rnd(2) == 1
        rooms["room" .. i] = { visited = visited, items = rnd(5), label = "Room #" .. i }
    end
    local quests = {}
    for i = 0, 24 do quests[#quests + 1] = { id = i, stage = rnd(6), title = "Quest " .. NAMES[i % #NAMES + 1] } end
    return { player = { name = "Hero", level = 1, hp = 100, x = 0, y = 0 }, inventory = inv, rooms = rooms, quests = quests, turn = 0 }
end

local QUOTE, BACKSLASH = string.byte('"'), string.byte('\\')
local function escape(s)
    local out = ""
    local start = 1
    for i = 1, #s do
        local c = s:byte(i)
        if c == QUOTE or c == BACKSLASH then
            out = out .. s:sub(start, i - 1) .. "\\" .. string.char(c)
            start = i + 1
        end
    end
    return out .. s:sub(start)
end

local function sortedKeys(t)
    local keys = {}
    for k in pairs(t) do keys[#keys + 1] = k end
    table.sort(keys)
    return keys
end

local write
write = function(lines, indent, key, v)
    local kind = type(v)
    if kind == "table" and v[1] == nil and next(v) ~= nil then
        lines[#lines + 1] = indent .. key .. " {"
        for _, k in ipairs(sortedKeys(v)) do write(lines, indent .. "  ", k, v[k]) end
        lines[#lines + 1] = indent .. "}"
    elseif kind == "table" then
        lines[#lines + 1] = indent .. key .. " [" .. #v .. "]"
        for i, x in ipairs(v) do write(lines, indent .. "  ", "#" .. (i - 1), x) end
        lines[#lines + 1] = indent .. "]"
    elseif kind == "string" then
        lines[#lines + 1] = indent .. key .. " = \"" .. escape(v) .. "\""
    elseif kind == "boolean" then
        lines[#lines + 1] = indent .. key .. " = " .. (v and "yes" or "no")
    else
        lines[#lines + 1] = indent .. key .. " = " .. v
    end
end

local function join(lines)
    local chunks = {}
    local chunk = ""
    for i, l in ipairs(lines) do
        chunk = chunk .. l .. "\n"
        if (i - 1) % 64 == 63 then chunks[#chunks + 1] = chunk; chunk = "" end
    end
    local s = ""
    for _, c in ipairs(chunks) do s = s .. c end
    return s .. chunk
end

local NEWLINE, EQUALS = string.byte('\n'), string.byte('=')
local function scan(text)
    local lines, values, h = 0, 0, 0
    for i = 1, #text do
        local c = text:byte(i)
        h = (h * 31 + c) & M
        if c == NEWLINE then lines = lines + 1
        elseif c == EQUALS then values = values + 1 end
    end
    return { lines, values, h }
end

local state = makeState()
local check, bytes = 0, 0
for save = 0, 449 do
    state.turn = state.turn + 1
    state.player.x = state.player.x + rnd(5) - 2
    state.player.y = state.player.y + rnd(5) - 2
    state.player.hp = 50 + rnd(50)
    local it = state.inventory[rnd(#state.inventory) + 1]
    it.count = (it.count + 1) % 10
    state.rooms["room" .. rnd(60)].visited = true
    local q = state.quests[rnd(#state.quests) + 1]
    q.stage = q.stage + 1
    if save % 10 == 0 then state.player.level = state.player.level + 1 end
    local lines = {}
    write(lines, "", "save", state)
    local text = join(lines)
    local r = scan(text)
    bytes = bytes + #text
    check = (check * 31 + r[3] + r[2] * 7 + r[1]) & M
    if save % 90 == 89 then
        io.write("save " .. (save + 1) .. ": " .. #text .. " bytes, " .. r[1] .. " lines, " .. r[2] .. " values, hash " .. r[3] .. "\n")
    end
end
io.write("bytes: " .. bytes .. "\n")
io.write("checksum: " .. check .. "\n")
