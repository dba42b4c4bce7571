function writeText(name, text) {
    local f = File.Open(name, File.OUT);
    f.writeString(text);
    f.close();
}
function sorted(list) {
    list.sort();
    local text = "";
    foreach (i, name in list) text += (i > 0 ? " " : "") + name;
    return text;
}

function main() {
    expect("data exists", DoesFileExist(""), true);
    expect("data is directory", IsDirectory(""), true);
    expect("data not regular", IsRegularFile(""), false);
    expect("game.nut exists", DoesFileExist("game.nut"), true);
    expect("game.nut regular", IsRegularFile("/data/game.nut"), true);
    expect("game.nut not directory", IsDirectory("game.nut"), false);
    expect("missing", DoesFileExist("missing.txt"), false);
    expect("rejected exists", DoesFileExist("../x"), false);
    expect("rejected directory", IsDirectory("C:/"), false);
    expect("rejected regular", IsRegularFile("/foo/x"), false);
    expect("rejected time", GetFileModTime("/foo"), -1);
    expect("missing time", GetFileModTime("missing.txt"), -1);
    local age = GetTime() - GetFileModTime("game.nut");
    expect("fresh time stamp", age >= -5 && age < 3600, true);
    expectError("list rejected", @() GetFileList("/foo"), "GetFileList", "Could not get file list");
    expectError("list missing", @() GetFileList("nowhere"), "GetFileList", "Could not get file list");
    expectError("list a file", @() GetFileList("game.nut"), "GetFileList", "Could not get file list");

    CreateDirectory("saves");
    expect("created", IsDirectory("saves"), true);
    expectError("create twice", @() CreateDirectory("saves"), "CreateDirectory", "Could not create directory");
    expectError("create over file", @() CreateDirectory("game.nut"), "CreateDirectory", "Could not create directory");
    expectError("create nested", @() CreateDirectory("a/b"), "CreateDirectory", "Could not create directory");
    expectError("create rejected", @() CreateDirectory("../up"), "CreateDirectory", "Could not create directory");
    expect("empty listing", GetFileList("saves").len(), 0);

    writeText("saves/one.txt", "1");
    writeText("saves/two.txt", "2");
    CreateDirectory("saves/sub");
    expect("listing", sorted(GetFileList("saves")), "one.txt sub two.txt");
    local top = GetFileList("");
    local hasGame = false, hasDots = false;
    foreach (name in top) {
        if (name == "game.nut") hasGame = true;
        if (name == "." || name == "..") hasDots = true;
    }
    expect("top level listed", hasGame, true);
    expect("no dot entries", hasDots, false);

    RemoveFile("nothing.txt");
    expectError("remove non-empty", @() RemoveFile("saves"), "RemoveFile", "Could not remove file or directory");
    expectError("remove rejected", @() RemoveFile("/x/y"), "RemoveFile", "Could not remove file or directory");
    RemoveFile("saves/sub");
    expect("empty directory removed", DoesFileExist("saves/sub"), false);
    RemoveFile("saves/two.txt");
    expect("file removed", DoesFileExist("saves/two.txt"), false);

    writeText("a.txt", "A");
    writeText("b.txt", "B");
    expectError("rename onto existing", @() RenameFile("a.txt", "b.txt"), "RenameFile",
                "Could not rename file or directory");
    expect("target kept", File.Open("b.txt").readString(1), "B");
    expect("source kept", File.Open("a.txt").readString(1), "A");
    RenameFile("a.txt", "c.txt");
    expect("renamed", DoesFileExist("a.txt") + " " + File.Open("c.txt").readString(1), "false A");
    expectError("rename missing", @() RenameFile("a.txt", "d.txt"), "RenameFile", "Could not rename file or directory");
    expectError("rename rejected target", @() RenameFile("c.txt", "../d.txt"), "RenameFile",
                "Could not rename file or directory");
    CreateDirectory("/common");
    RenameFile("c.txt", "/common/c.txt");
    expect("moved to common", DoesFileExist("/common/c.txt") + " " + DoesFileExist("c.txt"), "true false");
    RenameFile("saves", "kept");
    expect("directory renamed", IsDirectory("kept") + " " + IsRegularFile("kept/one.txt"), "true true");

    // A name is never cut at a zero byte: every function sees the whole name, which names nothing.
    expect("zero byte exists", DoesFileExist("game.nut\x00.txt"), false);
    expect("zero byte regular", IsRegularFile("game.nut\x00"), false);
    expect("zero byte directory", IsDirectory("kept\x00"), false);
    expect("zero byte time", GetFileModTime("game.nut\x00"), -1);
    expectError("zero byte create", @() CreateDirectory("made\x00x"), "CreateDirectory", "Could not create directory");
    expect("zero byte created nothing", DoesFileExist("made"), false);
    expectError("zero byte remove", @() RemoveFile("kept/one.txt\x00"), "RemoveFile", "Could not remove file or directory");
    expect("zero byte removed nothing", IsRegularFile("kept/one.txt"), true);
    expectError("zero byte rename", @() RenameFile("kept\x00", "moved"), "RenameFile", "Could not rename file or directory");
    expectError("zero byte list", @() GetFileList("kept\x00"), "GetFileList", "Could not get file list");

    local names = [
        ["DoesFileExist", @() DoesFileExist(), @() DoesFileExist(1), "filename"],
        ["IsRegularFile", @() IsRegularFile(), @() IsRegularFile(1), "filename"],
        ["IsDirectory", @() IsDirectory(), @() IsDirectory(1), "filename"],
        ["GetFileModTime", @() GetFileModTime(), @() GetFileModTime(1), "filename"],
        ["CreateDirectory", @() CreateDirectory(), @() CreateDirectory(1), "directory"],
        ["RemoveFile", @() RemoveFile(), @() RemoveFile(1), "filename"],
        ["GetFileList", @() GetFileList(), @() GetFileList(1), "directory"],
    ];
    foreach (c in names) {
        expectError(c[0] + " count", c[1], c[0], "Invalid number of arguments (0), expected 1");
        expectError(c[0] + " type", c[2], c[0], "Invalid argument 1 '" + c[3] + "', expected a string");
    }
    expectError("DoesFileExist two", @() DoesFileExist("a", "b"), "DoesFileExist",
                "Invalid number of arguments (2), expected 1");
    expectError("RenameFile count", @() RenameFile("a"), "RenameFile", "Invalid number of arguments (1), expected 2");
    expectError("RenameFile from", @() RenameFile(1, "a"), "RenameFile",
                "Invalid argument 1 'filenameFrom', expected a string");
    expectError("RenameFile to", @() RenameFile("a", 1), "RenameFile",
                "Invalid argument 2 'filenameTo', expected a string");
    finish();
}
