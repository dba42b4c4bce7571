// Cloning instances and tables, the _cloned metamethod, clone errors.

local log = [];
class Item {
  x = 0
  arr = null
  id = 0
  static made = [0]
  constructor(v) { x = v; arr = [v];yield made[0]++; id = made[0]; log.append("ctor " + v); }
  function _cloned(orig) {
    log.append("cloned orig.x=" + orig.x + " orig.id=" + orig.id + " this.x=" + x + " this.id=" + id);
    id = -orig.id;
  }
}
local a = Item(3);
local b = clone a;
print("clone-fields: x=" + b.x + " id=" + b.id + " orig-id=" + a.id + " ctor-count=" + Item.made[0] + "\n");
print("clone-identity: " + (a == b) + " class " + (b.getclass() == Item) + " instanceof " + (b instanceof Item) + "\n");
print("clone-shallow: " + (a.arr == b.arr) + "\n");
b.x = 10;
b.arr.append(4);
print("clone-independent-field: a.x=" + a.x + " b.x=" + b.x + "\n");
print("clone-shared-container: a.arr.len=" + a.arr.len() + "\n");
foreach (l in log) print("log: " + l + "\n");

// instance without _cloned coring-embedded-nul: " + s + "\n");
s = "";
foreach (c in "\x7f\x80\xe9") s += c + " ";
printn = 0;
foreach (v in nothing()) n++;
print("gen-no-yield: " + n + "\n");
function yieldsNull() { yield null; yield 1; yield; }
s = "";
foreach (i, v in yieldsNull()) s += i + ":" + (v == null ? "null" : v) + " ";
print("gen-null-values: " + s + "\n");

// a generator already resumed twice: foreach continues it, index restarts at 0
local g = gen(5);
resume g; resume g;
s = "";
foreach (i, v in g) s += i + "=" + v + " ";
print("gen-partial: " + s + "status=" + g.getstatus() + "\n");
// a dead generator iterates zero times
n = 0;
foreach (v in g) n++;
print("gen-dead: " + n + "\n");
// break leaves the generator suspended, resumable later
local g2 = gen(5);
foreach (v in g2) if (v == 10) break;
print("gen-break: " + g2.getstatus() + " next=" + (resume g2) + "\n");
// generator nested in generator
function outer() { foreach (v in gen(3)) yield v + 1; }
s = "";
foreach (v in outer()) s += v + " ";
print("gen-nested: " + s + "\n");
// exception thrown by tes: clone keeps the same delegate and calls its _cloned
local dlg = { _cloned = function(orig) { this.n = orig.n * 100; this.marked <- true; } };
local t = { n = 2, list = [1] }.setdelegate(dlg);
local t2 = clone t;
print("table-cloned: n=" + t2.n + " orig " + t.n + " marked " + t2.rawin("marked") + " orig-marked " + t.rawin("marked") + "\n");
print("table-clone-delegate: " + (t2.getdelegate() == dlg) + " shared-list " + (t2.list == t.list) + "\n");
local plainT = { q = 1 };
local plainT2 = clone plainT;
plainT2.q = 2;
print("table-clone-plain: " + plainT.q + " " + plainT2.q + " no-delegate " + (plainT2.getdelegate() == null) + "\n");

// arrays clone shallowly
local arr = [1, [2]];
local arr2 = clone arr;
arr2[0] = 9;
arr2[1].append(3);
print("array-clone: " + arr[0] + " " + arr[1].len() + "\n");

// things that cannot be cloned
local bad = [["class", Item], ["integer", 5], ["float", 1.5], ["string", "s"], ["null", null], ["bool", true]];
foreach (c in bad) {
  try { local z = clone c[1]; print("clone-" + c[0] + ": ok\n"); } catch (e) { print("clone-" + c[0] + ": " + e + "\n"); }
}
