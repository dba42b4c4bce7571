// 'this' inside functions that natives call back: a sort comparator runs with the root table
// as 'this'; map, apply, reduce and filter pass the array they work on; call-style helpers
// pass the environment they are given.
function kind(x) {
  if (x == getroottable()) return "root";
  return typeof x;
}
local a = [3, 1, 2];
local allRoot = true;
a.sort(function(x, y) { allRoot = allRoot && kind(this) == "root"; return x <=> y; });
print("sort-comparator: root=" + allRoot + " sorted=" + a[0] + a[1] + a[2] + "\n");
local t = [{ k = 2 }, { k = 1 }];
t.sort(function(p, q) { allRoot = allRoot && this != t; return p.k <=> q.k; });
print("sort-records: root=" + allRoot + " first=" + t[0].k + "\n");

local sameArray = true;
a.map(function(x) { sameArray = sameArray && this == a; return x; });
a.apply(function(x) { sameArray = sameArray && this == a; return x; });
a.reduce(function(acc, x) { sameArray = sameArray && this == a; return acc; });
a.filter(function(i, x) { sameArray = sameArray && this == a; return true; });
print("map-apply-reduce-filter: " + sameArray + "\n");

local env = { tag = "env" };
function tagOf() { return "tag" in this ? this.tag : kind(this); }
print("call: " + tagOf.call(env) + " acall: " + tagOf.acall([env]) + " pcall: " + tagOf.pcall(a) + "\n");
print("thread: " + newthread(function() { return kind(this); }).call() + "\n");
