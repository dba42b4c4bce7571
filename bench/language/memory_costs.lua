-- Lua 5.4 twin of memory_costs: bytes per element of each kind of value, from Lua's own count
-- of its heap (collectgarbage("count"); without malloc's overhead per block).
local N = 200000
local function measure(setup, build, subtract)
  collectgarbage("collect")
  local state = setup()
  collectgarbage("collect")
  local before = collectgarbage("count") * 1024
  local keep = build(state)
  local after = collectgarbage("count") * 1024
  local per = (after - before) / N - (subtract or 0)
  return per, keep
end
local function line(what, per) io.write(string.format("%-52s %10.1f\n", what, per)) end
local function holder() local a = {} for i = 1, N do a[i] = false end return a end

io.write(string.format("%-52s %10s\n", "kind", "bytes"))
collectgarbage("stop")
line("table slot (integer keys, amortised)", measure(function() return {} end, function(t) for i = 1, N do t[i * 7 + 1000000] = i end return t end))
line("array element (append, amortised)", measure(function() return {} end, function(t) for i = 1, N do t[#t + 1] = i end return t end))
line("string of 8 bytes, header (beyond its bytes + 1)", measure(holder, function(a) for i = 1, N do a[i] = string.format("s%07d", i) end return a end, 9))
line("string of 60 bytes, header (beyond its bytes + 1)", measure(holder, function(a) local pad = "abcdefghijklmnopqrstuvwxyz0123456789abcdefghij" for i = 1, N do a[i] = pad .. string.format("%07d", i) .. "xxxxxxx" end return a end, 61))
line("empty table", measure(holder, function(a) for i = 1, N do a[i] = {} end return a end))
line("table of 4 fields", measure(holder, function(a) for i = 1, N do a[i] = {x = i, y = i, z = i, w = i} end return a end))
line("array of 2 (the constructor {a, b})", measure(holder, function(a) for i = 1, N do a[i] = {i, i} end return a end))
line("closure with 1 captured local", measure(holder, function(a) local function mk(k) return function() return k end end for i = 1, N do a[i] = mk(i) end return a end))
