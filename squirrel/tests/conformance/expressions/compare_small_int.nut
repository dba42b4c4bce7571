// Conditions comparing with an integer constant behave as the comparison's value does: for
// numbers of both kinds, NaN, null, booleans, strings, tables with and without _cmp and
// instances, with constants inside and outside the range of a byte.
class Num {
  v = 0;
  constructor(x) { v = x; }
  function _cmp(o) { return v < o ? -1 : (v > o ? 1 : 0); }
}
local tagged = { x = 1 };
tagged.setdelegate({ _cmp = function(o) { return 1; } });
local nan = 0.0 / 0.0;
local values = [
  ["-200", -200], ["-129", -129], ["-128", -128], ["-1", -1], ["0", 0], ["2", 2],
  ["127", 127], ["128", 128], ["2.0", 2.0], ["1.5", 1.5], ["-0.0", -0.0], ["-128.5", -128.5],
  ["nan", nan], ["null", null], ["true", true], ["'2'", "2"], ["{}", {}], ["tagged", tagged],
  ["Num(2)", Num(2)], ["Num(-5)", Num(-5)]
];
local constants = ["-129", "-128", "-1", "0", "2", "127", "128"];
local ops = ["<", "<=", ">", ">=", "==", "!="];

function outcome(f, v) {
  try {
    return f(v) ? "T" : "F";
  } catch (e) {
    return "error: " + e;
  }
}

local mismatches = 0;
foreach (op in ops) {
  foreach (c in constants) {
    local cond = compilestring("return function(v) { if (v " + op + " " + c + ") return true; return false; }")();
    local value = compilestring("return function(v) { local r = v " + op + " " + c + "; return r; }")();
    local line = "v " + op + " " + c + ":";
    foreach (p in values) {
      local a = outcome(cond, p[1]), b = outcome(value, p[1]);
      if (a != b) {
        mismatches++;
        print("MISMATCH " + op + " " + c + " on " + p[0] + ": " + a + " / " + b + "\n");
      }
      line += " " + (a.len() > 1 ? "E" : a);
    }
    print(line + "\n");
  }
}
print("mismatches: " + mismatches + "\n");

// the error text of a comparison that cannot be made
try { if ("2" < 2) print("no\n"); } catch (e) { print("error: " + e + "\n"); }

// loops counting to and from small constants
local n = 0;
for (local i = 0; i < 100; i++) n++;
for (local i = 100; i >= -100; i -= 3) n++;
local j = 10;
while (j != 0) { j--; n++; }
do { j++; } while (j <= 127);
print("loops: " + n + " " + j + "\n");

// a local assigned in the condition keeps the assignment
local x = 7, y = 1;
if (y < (x = 2)) print("assigned: " + x + "\n");
if (y == (x = -3)) print("no\n"); else print("assigned: " + x + "\n");
