// Assigning to a name that no local holds, in a function called with an array as 'this':
// 'this' is an array, so the assignment is an array element set and fails; reading the name
// still falls back to the root table. With a table as 'this' the root table takes the value.
gz <- 0;
function inc() { gz++; }
function preinc() { ++gz; }
function assign() { gz = 5; }
function compound() { gz += 2; }
function read() { return gz; }
foreach (pair in [["inc", inc], ["preinc", preinc], ["assign", assign], ["compound", compound], ["read", read]]) {
  try { print(pair[0] + ": " + pair[1].call([1, 2]) + "\n"); }
  catch (e) print(pair[0] + ": " + e + "\n");
}
print("root-unchanged: " + gz + "\n");
inc.call({});
assign.call({});
compound.call({});
print("table-this: " + gz + "\n");
