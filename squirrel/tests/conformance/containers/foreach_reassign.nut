// foreach over a local reads the local at every step: a new array assigned in the body is
// iterated on from the next position. Any other container expression is evaluated once.
function list(a) { local s = ""; foreach (x in a) s += x + " "; return s; }

local a = [1, 2, 3];
local seen = [];
foreach (i, v in a) {
  seen.push(i + ":" + v);
  if (i == 0) a = [10, 20, 30, 40];
}
print("longer: " + list(seen) + "\n");

local b = [1, 2, 3, 4, 5];
seen = [];
foreach (v in b) {
  seen.push(v);
  if (v == 2) b = [7, 8, 9];
}
print("shorter: " + list(seen) + "\n");

local c = [1, 2, 3];
seen = [];
foreach (i, v in c) {
  seen.push(v);
  if (i == 1) c = [];
}
print("emptied: " + list(seen) + "\n");

// the container through a table slot or a call is taken once
local holder = { arr = [1, 2, 3] };
seen = [];
foreach (v in holder.arr) {
  seen.push(v);
  holder.arr = [9, 9, 9, 9, 9];
}
print("field: " + list(seen) + "\n");
seen = [];
local d = [4, 5, 6];
foreach (v in (function() { return d; })()) {
  seen.push(v);
  d = [0];
}
print("call: " + list(seen) + "\n");

// a closure made in the body sees the local it changes
local e = [1, 2, 3];
seen = [];
local swap = function() { e = ["x", "y", "z", "w"]; };
foreach (i, v in e) {
  seen.push(v);
  if (i == 0) swap();
}
print("through-closure: " + list(seen) + "\n");
