// Check helpers prepended to every games/*/checks.nut. Each failed check prints one line
// starting with "FAIL"; finish() prints the summary line the test runner looks for.
checkCount <- 0;
failCount <- 0;

function fail(label, text) {
    ::failCount++;
    print("FAIL " + label + ": " + text);
}

function expect(label, actual, expected) {
    ::checkCount++;
    if (actual != expected || typeof actual != typeof expected)
        fail(label, "got " + actual + " (" + typeof actual + "), expected " + expected +
             " (" + typeof expected + ")");
}

function expectNear(label, actual, expected, tolerance) {
    ::checkCount++;
    local d = actual - expected;
    if (d < 0) d = -d;
    if (typeof actual != "float" || !(d <= tolerance))
        fail(label, "got " + actual + ", expected about " + expected);
}

function endsWith(text, tail) {
    return text.len() >= tail.len() && text.slice(text.len() - tail.len()) == tail;
}

// fn must raise the engine error "Error in '/data/game.nut' in line N while executing
// <debugName>: <message>".
function expectError(label, fn, debugName, message) {
    ::checkCount++;
    try {
        fn();
    } catch (e) {
        local tail = " while executing " + debugName + ": " + message;
        if (typeof e != "string")
            fail(label, "threw " + typeof e + " " + e);
        else if (e.find("Error in '/data/game.nut' in line ") != 0 || !endsWith(e, tail))
            fail(label, "threw '" + e + "', expected ..." + tail);
        return;
    }
    fail(label, "no error, expected " + message);
}

// fn must fail the way a missing member does (not with an engine error message).
function expectMissing(label, fn) {
    ::checkCount++;
    try {
        fn();
    } catch (e) {
        if (typeof e == "string" && e.find("Error in '") == 0)
            fail(label, "threw engine error '" + e + "', expected a missing member");
        return;
    }
    fail(label, "no error, expected a missing member");
}

function finish() {
    print("done " + checkCount + " checks, " + failCount + " failed");
}
