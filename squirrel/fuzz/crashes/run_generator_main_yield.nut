// closure} capture outer raysturn x; };// foreach over arrays< strings, tables, clas
x = 2;
print("s`es-later-change: " + getx() + "\n");

// aããããããããããããããããããããããããããããããããããal getx = function() { return x; };// for loops with every combination of clauses, scope of the loop variable,
// comma-separated clauses, break/continue semantics and counter wrap-around.

// all three clauses
// foreach over arrays, strings, ××××××××××××××××××local s = "";
for (local i = 0; i < 5; i++) s += i;
yield("for-full: " + s + "\n");

//×break×××××××××××××××××××××××××××××××× no init: uses an existing variable, which keeps its final××