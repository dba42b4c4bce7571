function nested(depth) {
    local a = [];
    for (local i = 1; i < depth; i++) a = [a];
    return a;
}

function main() {
    local texts = [
        [null, "null"], [true, "true"], [false, "false"], [0, "0"], [-17, "-17"],
        [INT_MIN, "-2147483648"], [INT_MAX, "2147483647"], [1.5, "1.5"], [2.0, "2"],
        [0.1, "0.1"], [1.0e10, "1e+10"], [123456.7, "123457"], [0.00001, "1e-05"],
        ["", "\"\""], ["a\"b", "\"a\\\"b\""], ["back\\slash", "\"back\\\\slash\""],
        ["\n\t\r\b\f", "\"\\n\\t\\r\\b\\f\""], ["\x01\x1f", "\"\\u0001\\u001f\""],
        ["/\x7f", "\"/\x7f\""], [[], "[]"], [{}, "{}"], [[[], {}], "[[],{}]"],
        [[1, "x", null], "[1,\"x\",null]"], [{a = 1}, "{\"a\":1}"],
        [{a = [true, {b = "c"}]}, "{\"a\":[true,{\"b\":\"c\"}]}"],
    ];
    foreach (i, c in texts) expect("stringify " + i, JSONStringify(c[0]), c[1]);
    expect("extra arguments ignored", JSONStringify(5, 6, 7), "5");
    expect("deepest", JSONStringify(nested(1000)).len(), 2000);

    local self = {};
    self.me <- self;
    local refused = [
        [{[1] = 2}, "integer key"], [{f = GetTime}, "native function"],
        [[function() {}], "closure"], [Blob(), "Blob"], [Rect(0, 0, 1, 1), "Rect"],
        [Rect, "class"], [self, "self-containing"], [nested(1001), "too deep"],
        [1e38 * 10.0, "infinity"], [-1e38 * 10.0, "minus infinity"], [1e38 * 10.0 * 0.0, "NaN"],
        [{score = [1, 1e38 * 10.0]}, "infinity inside"],
    ];
    expectError("no argument", @() JSONStringify(), "JSONStringify", "Could not stringify object");
    foreach (c in refused)
        expectError(c[1], @() JSONStringify(c[0]), "JSONStringify", "Could not stringify object");

    local quoted = "a\"b";
    expect("quote length", JSONStringify(quoted).len(), 6);
    expect("quote back", JSONParse(JSONStringify(quoted)), quoted);

    local v = JSONParse("[1, 2.5, \"x\", true, null]");
    expect("types", typeof v[0] + typeof v[1] + typeof v[2] + typeof v[3] + typeof v[4],
           "integerfloatstringboolnull");
    expect("values", v[0] + " " + v[1] + " " + v[2] + " " + v[3], "1 2.5 x true");
    local t = JSONParse("{\"a\": {\"b\": [1]}}");
    expect("nested", typeof t.a + typeof t.a.b + t.a.b[0], "tablearray1");
    expect("big integer is float", typeof JSONParse("2147483648"), "float");
    expect("int min", JSONParse("-2147483648"), INT_MIN);
    expect("exponent is float", JSONParse("1e2"), 100.0);
    expect("repeated key", JSONParse("{\"k\": 1, \"k\": 2}").k, 2);
    expect("utf-8", JSONParse("\"\\u00e9\\ud83d\\ude00\""), "\xc3\xa9\xf0\x9f\x98\x80");
    expect("round trip", JSONStringify(JSONParse("{\"a\":[1,2.5,\"\\n\",false]}")),
           "{\"a\":[1,2.5,\"\\n\",false]}");
    expect("deep parse", typeof JSONParse(JSONStringify(nested(1000))), "array");

    local badTexts = [" ", "GetTime()", "[1,]", "[1", "{\"a\"}", "\"abc", "tru", "[1] x",
                      "01", "{a:1}", "'x'", "[1]\x00", JSONStringify(nested(1000)) + "]", "1e39"];
    local deep = "";
    for (local i = 0; i < 100000; i++) deep += "[";
    badTexts.append(deep);
    foreach (i, text in badTexts)
        expectError("bad " + i, @() JSONParse(text), "JSONParse", "Could not parse JSON string");
    expectError("empty", @() JSONParse(""), "JSONParse", "Empty JSON string");
    expectError("count 0", @() JSONParse(), "JSONParse", "Invalid number of arguments (0), expected 1");
    expectError("count 2", @() JSONParse("1", "2"), "JSONParse",
                "Invalid number of arguments (2), expected 1");
    expectError("not a string", @() JSONParse(1), "JSONParse",
                "Invalid argument 1 'jsonstr', expected a string");
    finish();
}
