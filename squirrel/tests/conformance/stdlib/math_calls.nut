// The math functions give the same results called directly (which the VM may run in line)
// and through call() (which always runs the native), for integers and floats, and raise the
// same errors for arguments of other kinds or counts.
local unary = { sqrt = sqrt, sin = sin, cos = cos, asin = asin, acos = acos, log = log,
                log10 = log10, tan = tan, atan = atan, floor = floor, ceil = ceil, exp = exp,
                fabs = fabs };
local inputs = [0, 1, -1, 2, 7, -0.0, 0.5, -0.5, 1.5, 3.25, -2.75, 100, 1e10, -1e-10, 0.0 / 0.0];
local names = [];
foreach (k, f in unary) names.push(k);
names.sort();

// (NaN prints as "nan" whatever its sign)
function outcome(thunk) {
  try {
    local r = "" + thunk();
    return r.find("nan") != null ? "nan" : r;
  } catch (e) {
    return "error: " + e;
  }
}

local mismatches = 0;
foreach (name in names) {
  local f = unary[name];
  local line = name + ":";
  foreach (x in inputs) {
    // the direct call names the function through a local, as scripts do
    local direct = outcome(@() f(x)), native = outcome(@() f.call(this, x));
    if (direct != native) { mismatches++; print("MISMATCH " + name + "(" + x + "): " + direct + " / " + native + "\n"); }
    line += " " + direct;
  }
  print(line + "\n");
}
local pairs = [[1, 2], [2.0, 0.5], [-8, 1.0 / 3], [0, 0], [3, -2], [1.5, 2.5], [-1, 0.5]];
foreach (p in pairs) {
  local a = outcome(@() atan2(p[0], p[1])), b = outcome(@() atan2.call(this, p[0], p[1]));
  local c = outcome(@() pow(p[0], p[1])), d = outcome(@() pow.call(this, p[0], p[1]));
  if (a != b || c != d) mismatches++;
  print("atan2/pow(" + p[0] + ", " + p[1] + "): " + a + " " + c + "\n");
}
print("mismatches: " + mismatches + "\n");

// arguments the functions do not take
print(outcome(@() sqrt("4")) + "\n");
print(outcome(@() sqrt(null)) + "\n");
print(outcome(@() sqrt()) + "\n");
print(outcome(@() sqrt(1, 2)) + "\n");
print(outcome(@() pow(2)) + "\n");
print(outcome(@() atan2(1, "x")) + "\n");
print(typeof sqrt(4) + " " + typeof floor(2.5) + " " + typeof fabs(-3) + "\n");
