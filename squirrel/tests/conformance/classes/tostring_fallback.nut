// A _tostring that returns no string leaves the default text "(instance : 0x...)" for
// concatenation and tostring() (print writes the same text); one that throws still raises.
class Odd { function _tostring() { return 42; } }
class Nothing { function _tostring() { return null; } }
class Fine { function _tostring() { return "fine"; } }
class Thrower { function _tostring() { throw "no text"; } }

function isDefault(s, kind) {
  local head = "(" + kind + " : 0x";
  return typeof s == "string" && s.len() > head.len() && s.slice(0, head.len()) == head && s[s.len() - 1] == ')';
}

foreach (pair in [["odd", Odd()], ["nothing", Nothing()]]) {
  local name = pair[0], obj = pair[1];
  local viaConcat = "" + obj, viaRight = obj + "", viaMethod = obj.tostring();
  print(name + ": concat=" + isDefault(viaConcat, "instance") + " right=" + isDefault(viaRight, "instance")
        + " tostring=" + isDefault(viaMethod, "instance") + " same=" + (viaConcat == viaMethod && viaRight == viaMethod) + "\n");
}
print("fine: " + Fine() + " " + Fine().tostring() + "\n");
try { print("thrower: " + Thrower() + "\n"); } catch (e) print("thrower: " + e + "\n");

// tables with a _tostring in their delegate behave the same
local t = {}.setdelegate({ _tostring = function() { return [1]; } });
print("table: " + isDefault("" + t, "table") + " " + isDefault(t.tostring(), "table") + "\n");
local named = {}.setdelegate({ _tostring = @() "named" });
print("named-table: " + named + "\n");
