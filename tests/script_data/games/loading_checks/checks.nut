function main() {
    expect("no compile error yet", GetLastCompileError(), null);

    // CompileString
    expect("compile string", CompileString("return 1")(), 1);
    expect("uses this", CompileString("return x").call({x = 7}), 7);
    local syntax = null;
    try { CompileString("local = 1"); } catch (e) { syntax = e; }
    local prefix = "Error in '/data/game.nut' in line ";
    expect("syntax error default name",
           syntax.find("while executing CompileString: Could not compile string: Compile error in 'unknown' line 1 (") != null, true);
    try { CompileString("local = 1", "named"); } catch (e) { syntax = e; }
    expect("syntax error named", syntax.find("Compile error in 'named' line 1 (") != null, true);
    local raised = null;
    try { CompileString("\n\nGetTimeInfo(\"x\")", "mine")(); } catch (e) { raised = e; }
    expect("source name of compiled code", raised,
           "Error in 'mine' in line 3 while executing GetTimeInfo: Invalid argument 1 'time', expected a integer");

    // CompileBlob
    local b = Blob.FromString("  return 5");
    expect("blob from offset", CompileBlob(b, "x", 2)(), 5);
    expect("blob whole", CompileBlob(b)(), 5);
    expect("blob count", CompileBlob(Blob.FromString("return 9;garbage("), "x", 0, 9)(), 9);
    local blobError = null;
    try { CompileBlob(Blob.FromString("return ("), "bname"); } catch (e) { blobError = e; }
    expect("blob syntax", blobError.find("Could not compile blob: Compile error in 'bname' line 1 (") != null, true);

    // CompileStream
    local s = Blob.FromString("a<-1;q<-2;");
    local first = CompileStream(s, "x", 5);
    expect("stream count consumed", s.tell(), 5);
    first();
    expect("stream compiled", a, 1);
    CompileStream(s)();
    expect("stream to end", q, 2);
    expect("stream at end", s.tell(), 10);
    local zero = Blob.FromString("return 3\x00garbage(");
    expect("zero byte ends source", CompileStream(zero)(), 3);
    local streamError = null;
    try { CompileStream(Blob.FromString("return ("), "sname"); } catch (e) { streamError = e; }
    expect("stream syntax", streamError.find("Could not compile stream: Compile error in 'sname' line 1 (") != null, true);
    local file = File.Open("lib.nut");
    expect("compile from file", typeof CompileStream(file, "lib"), "function");

    // RequireScript, EvaluateScript, GetLoadedScripts
    expect("nothing loaded", GetLoadedScripts().len(), 0);
    RequireScript("lib");
    RequireScript("lib");
    RequireScript("/data/lib");
    expect("lib ran once", libRuns, 1);
    local loaded = GetLoadedScripts();
    expect("loaded list", loaded.len() + " " + loaded[0], "1 /data/lib");
    EvaluateScript("lib.nut");
    EvaluateScript("/data/lib.nut");
    expect("evaluate runs every time", libRuns, 3);
    RequireScript("both");
    expect("require prefers bytecode name", whichRan, "nutc");
    EvaluateScript("both.nut");
    expect("evaluate takes the named file", whichRan, "nut");
    RequireScript("fallback");
    expect("failed nutc falls back to nut", fallbackTried, "nutc nut");

    // Files holding a serialised closure run whatever their extension.
    local compiled = File.Open("compiled.txt", File.OUT);
    DumpObject(CompileString("closureRuns <- (\"closureRuns\" in getroottable() ? closureRuns : 0) + 1;"), compiled);
    compiled.close();
    EvaluateScript("compiled.txt");
    EvaluateScript("compiled.txt");
    expect("evaluate serialised closure", closureRuns, 2);
    local bytecode = File.Open("real.nutc", File.OUT);
    DumpObject(CompileString("realRan <- \"nutc\";"), bytecode);
    bytecode.close();
    RequireScript("real");
    expect("require runs bytecode first", realRan, "nutc");
    EvaluateScript("real.nut");
    expect("evaluate the source", realRan, "nut");

    local saved = File.Open("value.bin", File.OUT);
    DumpObject({not_a = "closure"}, saved);
    saved.close();
    CreateDirectory("folder.nut");

    local failures = [
        [@() RequireScript("cycle_a"), "RequireScript", "Could not evaluate script '/data/cycle_a'"],
        [@() RequireScript("missing"), "RequireScript", "Could not evaluate script '/data/missing'"],
        [@() RequireScript("bad_syntax"), "RequireScript", "Could not evaluate script '/data/bad_syntax'"],
        [@() RequireScript("throws"), "RequireScript", "Could not evaluate script '/data/throws'"],
        [@() RequireScript("../x"), "RequireScript", "Invalid path '../x'"],
        [@() RequireScript(""), "RequireScript", "Empty script name"],
        [@() RequireScript(), "RequireScript", "Invalid number of arguments (0), expected 1"],
        [@() RequireScript(1), "RequireScript", "Invalid argument 1 'name', expected a string"],
        [@() EvaluateScript("missing.nut"), "EvaluateScript", "Could not evaluate script '/data/missing.nut'"],
        [@() EvaluateScript("value.bin"), "EvaluateScript", "Could not evaluate script '/data/value.bin'"],
        [@() EvaluateScript("folder.nut"), "EvaluateScript", "Could not evaluate script '/data/folder.nut'"],
        [@() EvaluateScript("throws.nut"), "EvaluateScript", "Could not evaluate script '/data/throws.nut'"],
        [@() EvaluateScript("../x.nut"), "EvaluateScript", "Invalid path"],
        [@() EvaluateScript(""), "EvaluateScript", "Empty script name"],
        [@() EvaluateScript("a", "b"), "EvaluateScript", "Invalid number of arguments (2), expected 1"],
        [@() EvaluateScript(null), "EvaluateScript", "Invalid argument 1 'name', expected a string"],
        [@() CompileString(""), "CompileString", "Empty string"],
        [@() CompileString(), "CompileString", "Invalid number of arguments (0), expected at least 1"],
        [@() CompileString(1), "CompileString", "Invalid argument 1 'str', expected a string"],
        [@() CompileString("1", 2), "CompileString", "Invalid argument 2 'scriptName', expected a string"],
        [@() CompileBlob(b, "x", 10), "CompileBlob", "Invalid offset"],
        [@() CompileBlob(b, "x", -1), "CompileBlob", "Invalid offset"],
        [@() CompileBlob(b, "x", 2, 9), "CompileBlob", "Invalid count"],
        [@() CompileBlob(b, "x", 0, 0), "CompileBlob", "Invalid count"],
        [@() CompileBlob(Blob()), "CompileBlob", "Empty blob"],
        [@() CompileBlob(), "CompileBlob", "Invalid number of arguments (0), expected at least 1"],
        [@() CompileBlob("s"), "CompileBlob", "Invalid argument 1 'blob', expected a Blob instance"],
        [@() CompileBlob(File.Open("lib.nut")), "CompileBlob", "Invalid argument 1 'blob', expected a Blob instance"],
        [@() CompileBlob(b, 1), "CompileBlob", "Invalid argument 2 'scriptName', expected a string"],
        [@() CompileBlob(b, "x", "a"), "CompileBlob", "Invalid argument 3 'offset', expected a integer"],
        [@() CompileBlob(b, "x", 0, "a"), "CompileBlob", "Invalid argument 4 'count', expected a integer"],
        [@() CompileStream(b, "x", 0), "CompileStream", "Invalid count"],
        [@() CompileStream(File.Open("append.txt", File.APPEND)), "CompileStream", "Invalid stream"],
        [@() CompileStream(), "CompileStream", "Invalid number of arguments (0), expected at least 1"],
        [@() CompileStream(ZStream()), "CompileStream", "Invalid argument 1 'stream', expected a Stream instance"],
        [@() CompileStream(b, 1), "CompileStream", "Invalid argument 2 'scriptName', expected a string"],
        [@() CompileStream(b, "x", "a"), "CompileStream", "Invalid argument 3 'count', expected a integer"],
    ];
    foreach (i, c in failures) expectError("failure " + i, c[0], c[1], c[2]);

    // The compiler's message behind a failed load, for a game that reloads code
    try { RequireScript("bad_syntax"); } catch (e) {}
    expect("compile error of a required file", GetLastCompileError(),
           "Compile error in '/data/bad_syntax.nut' line 1 (11): expression expected");
    try { EvaluateScript("throws.nut"); } catch (e) {}
    expect("a run-time failure keeps it", GetLastCompileError(),
           "Compile error in '/data/bad_syntax.nut' line 1 (11): expression expected");
    try { CompileString("\nreturn (", "reloaded"); } catch (e) {}
    expect("the latest compile error", GetLastCompileError().find("Compile error in 'reloaded' line 2 ("), 0);
    expect("extra arguments are ignored", GetLastCompileError.call(this, 1) != null, true);
    expect("failed requires not listed", GetLoadedScripts().len(), 4);

    RequireScript("cycle_c");
    expect("self-require is refused",
           endsWith(cycleError, "while executing RequireScript: Could not evaluate script '/data/cycle_c'"), true);
    local all = GetLoadedScripts();
    expect("loaded in order", all[0] + " " + all[1] + " " + all[2] + " " + all[3] + " " + all[4],
           "/data/lib /data/both /data/fallback /data/real /data/cycle_c");
    finish();
}
