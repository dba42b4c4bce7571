// Strings longer than a few dozen bytes made in different ways (literals, concatenation,
// slices, the string library) are the same value wherever strings are compared: ==, !=,
// table keys (also of classes and instances), 'in', delete, switch, find, sort, identifiers.
local stem = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
local a = stem + "!";
local b = "abcdefghijklmnopqrstuvwxyz0123456789" + "ABCDEFGHIJ!";
local c = ("xx" + a).slice(2);
print("equal: " + (a == b) + " " + (b == c) + " " + (a != c) + " " + (a == stem) + " " + (a <=> c) + "\n");

local t = {};
t[a] <- 1;
print("key: " + t[b] + " " + (c in t) + " " + t.rawin(c) + " " + t.rawget(b) + "\n");
t[c] = 2;
print("set-through-copy: " + t[a] + " len=" + t.len() + "\n");
t[b] <- 3;
print("newslot-through-copy: " + t[a] + " len=" + t.len() + "\n");
delete t[c];
print("deleted: " + (a in t) + " len=" + t.len() + "\n");

// many long keys, looked up through fresh copies
local many = {};
for (local i = 0; i < 200; i++) many[stem + i] <- i;
local hits = 0;
for (local i = 0; i < 200; i++) if (many[(stem + i).slice(0)] == i) hits++;
print("many: " + many.len() + " hits=" + hits + " miss=" + ((stem + 200) in many) + "\n");

class Holder {
  a_member_whose_name_is_well_over_forty_characters_long = "member";
  function a_method_whose_name_is_well_over_forty_characters_long() { return "method"; }
}
local h = Holder();
local field = "a_member_whose_name_is_well_over_forty_" + "characters_long";
print("class: " + h[field] + " " + h.a_method_whose_name_is_well_over_forty_characters_long() + " "
      + (field in Holder) + "\n");

local a_local_variable_whose_name_is_longer_than_forty_characters = 40;
local fn = function() { return a_local_variable_whose_name_is_longer_than_forty_characters + 2; };
print("identifiers: " + a_local_variable_whose_name_is_longer_than_forty_characters + " " + fn() + "\n");

switch (c) {
  case "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ!": print("switch: literal\n"); break;
  default: print("switch: none\n");
}
print("find: " + [stem, b, a].find(c) + "\n");
local words = [stem + "3", stem + "1", stem + "2", stem + "1"];
words.sort();
print("sort: " + words[0].slice(-1) + words[1].slice(-1) + words[2].slice(-1) + words[3].slice(-1)
      + " same=" + (words[0] == words[1]) + "\n");
print("upper: " + (a.toupper() == b.toupper()) + " " + a.toupper().slice(0, 3) + "\n");
