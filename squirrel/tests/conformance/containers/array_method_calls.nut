// len, push, append, pop and top of arrays (and len of strings) called every way a script
// can: as methods, through a reference, with call/acall, with the wrong number or kind of
// arguments, on empty arrays, bound to an environment; results, errors and what the array
// holds afterwards.
function run(f) { try { local r = f(); return r == null ? "null" : typeof r == "weakref" ? "weakref" : r.tostring(); } catch (e) { return "ERR " + e; } }
local a = [1, 2];
print("push: " + run(@() a.push(3)) + " append: " + run(@() a.append(4)) + " len: " + run(@() a.len()) + "\n");
print("pop: " + run(@() a.pop()) + " top: " + run(@() a.top()) + " len: " + a.len() + "\n");
print("discarded: ");
a.push(9); a.pop(); a.top(); a.len();
print(a.len() + "\n");
local e = [];
print("empty: " + run(@() e.pop()) + " | " + run(@() e.top()) + " | " + run(@() e.len()) + "\n");
print("arity: " + run(@() a.push()) + " | " + run(@() a.push(1, 2)) + " | " + run(@() a.len(1)) + " | "
      + run(@() a.pop(1)) + "\n");
local push = a.push, len = a.len, pop = a.pop;
print("detached: " + run(@() push(5)) + " | " + run(@() len()) + "\n");
print("call: " + run(@() push.call(a, 6)) + " " + run(@() len.call(a)) + " " + run(@() pop.call(a)) + " | "
      + run(@() len.call("str")) + " | " + run(@() push.call({}, 1)) + " | " + run(@() len.acall([[1, 2, 3]])) + "\n");
print("after: " + a.len() + " " + a[a.len() - 1] + "\n");
print("bound: " + run(@() len.bindenv({})()) + " | " + run(@() push.bindenv(a)(7)) + "\n");
local held = {};
local w = [held.weakref()];
print("weakref kept: " + run(@() w.top()) + " " + run(@() w.pop()) + " " + w.len() + "\n");
print("string: " + run(@() "hello".len()) + " " + run(@() "".len()) + " " + run(@() "x".len(1)) + " "
      + run(@() "abc".len.call([1])) + "\n");
local r = [1];
r = r.pop();
print("own register: " + r + "\n");
local s = [[1, 2, 3]];
print("nested: " + s[0].len() + " " + s.top().pop() + " " + s[0].len() + "\n");
// the call does not keep its 'this' or its argument: dropping the last reference frees them
// (nested literals put the call's registers above everything the check uses afterwards)
function released() {
  local arr = [{}], item = {};
  local wa = arr[0].weakref(), wb = item.weakref();
  local n = [[[arr.len()]]];
  local m = [[[arr.push(item)]]];
  arr = null;
  item = null;
  return (wa.ref() == null) + "/" + (wb.ref() == null);
}
print("released: " + released() + "\n");
