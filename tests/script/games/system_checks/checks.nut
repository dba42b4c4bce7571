// GetPreciseTime: seconds since the engine started, monotonic, well below a millisecond.
function preciseTime() {
    local t = GetPreciseTime();
    expect("precise type", typeof t, "float");
    expect("precise since start", t > 0.0 && t < 600.0, true);
    expect("precise extra args", typeof GetPreciseTime(1, 2), "float");
    local a = GetPreciseTime();
    Sleep(20);
    local b = GetPreciseTime();
    expect("precise advances over a sleep", b - a >= 0.0195, true);

    local previous = GetPreciseTime(), backwards = false, smallest = 1.0;
    for (local i = 0; i < 20000; i++) {
        local now = GetPreciseTime();
        if (now < previous) backwards = true;
        if (now > previous && now - previous < smallest) smallest = now - previous;
        previous = now;
    }
    expect("precise never goes back", backwards, false);
    expect("precise steps below a millisecond", smallest < 0.001, true);

    // The first reading 200 microseconds or more after another comes less than a millisecond
    // after it, unless something held the engine off in between (a coarse clock would jump
    // by its whole step): that must come through undisturbed once, within a generous bound.
    local undisturbed = false, giveUp = GetTicks() + 30000;
    while (!undisturbed && GetTicks() - giveUp < 0) {
        local before = GetPreciseTime(), after = before;
        while (after - before < 0.0002) after = GetPreciseTime();
        undisturbed = after - before < 0.001;
    }
    expect("precise busy-wait below a millisecond", undisturbed, true);
}

function main() {
    expect("INT_MIN", INT_MIN, -2147483647 - 1);
    expect("INT_MAX", INT_MAX, 2147483647);
    expect("version", ORVANE_MAJOR + "." + ORVANE_MINOR + "." + ORVANE_PATCH, "2.0.0");
    expect("squirrel", SQUIRREL_MAJOR + "." + SQUIRREL_MINOR + "." + SQUIRREL_PATCH, "3.0.2");

    local falsy = [0, null, false, 0.0];
    foreach (i, value in falsy) {
        expectError("Assert false " + i, @() Assert(value), "Assert", "Assertion failed");
    }
    local truthy = ["", [], {}, 1, 0.5, true];
    foreach (i, value in truthy) {
        ::checkCount++;
        Assert(value);
    }
    expectError("Assert none", @() Assert(), "Assert", "Invalid number of arguments (0), expected 1");
    expectError("Assert two", @() Assert(1, 2), "Assert", "Invalid number of arguments (2), expected 1");

    local t = GetTime();
    expect("GetTime type", typeof t, "integer");
    expect("GetTime plausible", t > 1300000000, true);
    expect("GetTime extra args", typeof GetTime(1, 2, 3), "integer");
    local utc = GetTimeInfo(0, true);
    local keys = ["second", "minute", "hour", "day", "month", "year", "weekday", "yearday"];
    local values = [0, 0, 0, 1, 1, 1970, 4, 1];
    foreach (i, k in keys) expect("epoch " + k, utc[k], values[i]);
    expect("table size", utc.len(), 8);
    expect("now has year", GetTimeInfo().year >= 2011, true);
    expect("time info extra", GetTimeInfo(0, true, "x").year, 1970);
    expectError("GetTimeInfo time", @() GetTimeInfo("x"), "GetTimeInfo", "Invalid argument 1 'time', expected a integer");
    expectError("GetTimeInfo utc", @() GetTimeInfo(0, 1), "GetTimeInfo", "Invalid argument 2 'utc', expected a bool");
    expect("leap day", GetTimeInfo(951782400, true).day + "/" + GetTimeInfo(951782400, true).month, "29/2");

    local a = GetTicks();
    Sleep(20);
    local b = GetTicks();
    expect("ticks type", typeof a, "integer");
    expect("ticks advance", b - a >= 19, true);  // both ends truncated to whole ms
    preciseTime();
    Sleep(0);
    Sleep(1.9);
    Sleep(-5);
    expectError("Sleep none", @() Sleep(), "Sleep", "Invalid number of arguments (0), expected 1");
    expectError("Sleep type", @() Sleep("1"), "Sleep", "Invalid argument 1 'ms', expected a integer");

    local inRange = true;
    local distinct = {};
    for (local i = 0; i < 2000; i++) {
        local r = Random();
        if (typeof r != "float" || r < 0.0 || r > 1.0) inRange = false;
        distinct[r] <- true;
    }
    expect("Random range", inRange, true);
    expect("Random varies", distinct.len() > 100, true);
    expect("Random extra args", typeof Random(1), "float");
    finish();
}
