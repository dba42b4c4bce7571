// Script class Font and DrawText. The test puts DejaVuSans.ttf into fonts/ of the game
// directory and DejaVuSerif.ttf into fonts/ of the common directory, and a text file that is
// no font into fonts/.

function sameCanvas(a, b) {
    if (a.width != b.width || a.height != b.height) return false;
    foreach (i, value in a)
        if (b[i] != value) return false;
    return true;
}

function inkedPixels(c) {
    local n = 0;
    foreach (value in c)
        if (UnpackAlpha(value) != 0) n++;
    return n;
}

function noWindow() {
    local f = Font.GetDefault(12);
    expectError("DrawText before the window", @() DrawText(f, "x", 0, 0), "DrawText", "Invalid video state");
    expectError("DrawText before the window, no arguments", @() DrawText(), "DrawText", "Invalid video state");
    // Measuring and rendering need no window.
    expect("width without a window", f.getTextWidth("abc") > 0, true);
    expect("canvas without a window", typeof f.renderText("abc", WHITE), "Canvas");
}

function loading() {
    local f = Font.Load("fonts/DejaVuSans.ttf", 20);
    expect("typeof", typeof f, "Font");
    local text = "" + f;
    expect("tostring start", text.find("<Font instance at ") == 0, true);
    expect("tostring end", endsWith(text, " (size = 20)>"), true);
    expect("size", f.getSize(), 20);
    local d = Font.GetDefault(20);
    // The file is the built-in font's: the same metrics and the same pixels.
    expect("height", f.getHeight(), d.getHeight());
    expect("ascent", f.getAscent() > 0 && f.getAscent() == d.getAscent(), true);
    expect("descent", f.getDescent() < 0 && f.getDescent() == d.getDescent(), true);
    expect("line skip", f.getLineSkip(), d.getLineSkip());
    expect("the file is the built-in font",
           sameCanvas(f.renderText("Same glyphs", WHITE), d.renderText("Same glyphs", WHITE)), true);
    local virtualPaths = ["/data/fonts/DejaVuSans.ttf", "/common/fonts/DejaVuSerif.ttf"];
    foreach (path in virtualPaths)
        expect("load " + path, Font.Load(path, 16).getTextWidth("Serif or not") > 0, true);
    local serif = Font.Load("/common/fonts/DejaVuSerif.ttf", 20);
    expect("another font, other glyphs", sameCanvas(serif.renderText("abc", WHITE), d.renderText("abc", WHITE)), false);

    // From a Blob holding the file, positioned at its start, and straight from a File.
    local file = File.Open("fonts/DejaVuSans.ttf");
    file.seek(0, Stream.END);
    local length = file.tell();
    file.seek(0);
    local blob = file.read(length);
    file.close();
    blob.seek(0);
    local fromBlob = Font.LoadFromStream(blob, 20);
    expect("from a blob", sameCanvas(fromBlob.renderText("Blob", WHITE), d.renderText("Blob", WHITE)), true);
    local open = File.Open("/data/fonts/DejaVuSans.ttf");
    local fromFile = Font.LoadFromStream(open, 20);
    open.close();  // the font keeps its own copy
    blob.resize(0);
    expect("from a closed file", sameCanvas(fromFile.renderText("File", WHITE), d.renderText("File", WHITE)), true);
    expect("from a cleared blob", sameCanvas(fromBlob.renderText("Later", WHITE), d.renderText("Later", WHITE)), true);

    expect("GetDefault twice", Font.GetDefault(33).getSize(), 33);
    expect("smallest", Font.GetDefault(1).getSize(), 1);
    expect("largest", Font.GetDefault(1024).getSize(), 1024);
}

function loadingErrors() {
    expectError("Load count", @() Font.Load("fonts/DejaVuSans.ttf"), "Font.Load",
                "Invalid number of arguments (1), expected 2");
    expectError("Load name", @() Font.Load(5, 10), "Font.Load", "Invalid argument 1 'filename', expected a string");
    expectError("Load size type", @() Font.Load("fonts/DejaVuSans.ttf", "big"), "Font.Load",
                "Invalid argument 2 'size', expected a integer");
    expectError("Load size 0", @() Font.Load("fonts/DejaVuSans.ttf", 0), "Font.Load", "Invalid size");
    expectError("Load size 1025", @() Font.Load("fonts/DejaVuSans.ttf", 1025), "Font.Load", "Invalid size");
    expectError("Load size before the file", @() Font.Load("missing.ttf", -3), "Font.Load", "Invalid size");
    expectError("Load missing", @() Font.Load("missing.ttf", 10), "Font.Load", "Could not open file");
    expectError("Load outside the trees", @() Font.Load("../fonts/DejaVuSans.ttf", 10), "Font.Load", "Could not open file");
    expectError("Load not a font", @() Font.Load("fonts/notes.txt", 10), "Font.Load", "Could not load font");
    expectError("Load empty file", @() Font.Load("fonts/empty.ttf", 10), "Font.Load", "Could not load font");

    expectError("LoadFromStream count", @() Font.LoadFromStream(Blob()), "Font.LoadFromStream",
                "Invalid number of arguments (1), expected 2");
    expectError("LoadFromStream stream", @() Font.LoadFromStream("fonts/DejaVuSans.ttf", 10), "Font.LoadFromStream",
                "Invalid argument 1 'stream', expected a Stream instance");
    expectError("LoadFromStream zstream", @() Font.LoadFromStream(ZStream(), 10), "Font.LoadFromStream",
                "Invalid argument 1 'stream', expected a Stream instance");
    expectError("LoadFromStream size type", @() Font.LoadFromStream(Blob(), null), "Font.LoadFromStream",
                "Invalid argument 2 'size', expected a integer");
    local out = File.Open("written.bin", File.OUT);
    expectError("LoadFromStream unreadable", @() Font.LoadFromStream(out, 10), "Font.LoadFromStream", "Invalid stream");
    out.close();
    local closed = File.Open("fonts/DejaVuSans.ttf");
    closed.close();
    expectError("LoadFromStream closed", @() Font.LoadFromStream(closed, 10), "Font.LoadFromStream", "Invalid stream");
    expectError("LoadFromStream stream before size", @() Font.LoadFromStream(closed, 0), "Font.LoadFromStream",
                "Invalid stream");
    expectError("LoadFromStream size", @() Font.LoadFromStream(Blob(), 2000), "Font.LoadFromStream", "Invalid size");
    expectError("LoadFromStream empty", @() Font.LoadFromStream(Blob(), 10), "Font.LoadFromStream",
                "Could not load font");
    expectError("LoadFromStream text", @() Font.LoadFromStream(Blob.FromString("not a font at all"), 10),
                "Font.LoadFromStream", "Could not load font");
    local atEnd = File.Open("fonts/DejaVuSans.ttf");
    atEnd.seek(0, Stream.END);
    expectError("LoadFromStream at the end", @() Font.LoadFromStream(atEnd, 10), "Font.LoadFromStream",
                "Could not load font");

    expectError("GetDefault count", @() Font.GetDefault(), "Font.GetDefault",
                "Invalid number of arguments (0), expected 1");
    expectError("GetDefault type", @() Font.GetDefault("12"), "Font.GetDefault",
                "Invalid argument 1 'size', expected a integer");
    expectError("GetDefault 0", @() Font.GetDefault(0), "Font.GetDefault", "Invalid size");
    expectError("GetDefault -1", @() Font.GetDefault(-1), "Font.GetDefault", "Invalid size");
}

function members() {
    local f = Font.GetDefault(18);
    local orphan = Font();  // no constructor: no font behind it
    local names = ["getSize", "getHeight", "getAscent", "getDescent", "getLineSkip"];
    foreach (name in names)
        expectError(name + " on no font", @() orphan[name](), "Font." + name,
                    "Invalid type of environment object, expected a Font instance");
    expectError("typeof on no font", @() typeof orphan, "Font._typeof",
                "Invalid type of environment object, expected a Font instance");
    expectError("getTextWidth on no font", @() orphan.getTextWidth("a"), "Font.getTextWidth",
                "Invalid type of environment object, expected a Font instance");
    expectError("getTextWidth count", @() f.getTextWidth(), "Font.getTextWidth",
                "Invalid number of arguments (0), expected 1");
    expectError("getTextWidth type", @() f.getTextWidth(5), "Font.getTextWidth",
                "Invalid argument 1 'text', expected a string");
    expectError("renderText count", @() f.renderText("a"), "Font.renderText",
                "Invalid number of arguments (1), expected 2");
    expectError("renderText text", @() f.renderText(null, WHITE), "Font.renderText",
                "Invalid argument 1 'text', expected a string");
    expectError("renderText color", @() f.renderText("a", "red"), "Font.renderText",
                "Invalid argument 2 'color', expected a integer");
    expectError("clone has no font", @() (clone f).getSize(), "Font.getSize",
                "Invalid type of environment object, expected a Font instance");

    // Widths and canvases.
    local lineSkip = f.getLineSkip();
    local cases = [["", 1, 1], ["a", f.getTextWidth("a"), lineSkip], ["ab\n\nlonger line", f.getTextWidth("longer line"), 3 * lineSkip],
                   ["\n", 1, 2 * lineSkip], ["x\t", f.getTextWidth("x    "), lineSkip]];
    foreach (c in cases) {
        local canvas = f.renderText(c[0], 0x10203040);
        expect("canvas of '" + c[0] + "'", canvas.width + "x" + canvas.height, c[1] + "x" + c[2]);
        expect("width of '" + c[0] + "'", f.getTextWidth(c[0]), c[0] == "" || c[0] == "\n" ? 0 : c[1]);
    }
    expect("empty canvas pixel", f.renderText("", RED).getPixel(0, 0), CreateColor(255, 0, 0, 0));
    expect("kerning", f.getTextWidth("AV") < f.getTextWidth("A") + f.getTextWidth("V"), true);
    expect("invalid UTF-8 draws", inkedPixels(f.renderText("\xff", WHITE)) > 0, true);
    expect("invalid UTF-8 is the replacement character",
           sameCanvas(f.renderText("\xff", WHITE), f.renderText("\xef\xbf\xbd", WHITE)), true);
    expect("missing glyphs draw the box", inkedPixels(f.renderText("\xe4\xb8\x80", WHITE)) > 0, true);
    expect("all missing glyphs alike",
           sameCanvas(f.renderText("\xe4\xb8\x80", WHITE), f.renderText("\xea\xb0\x80", WHITE)), true);
    expect("zero bytes count", f.getTextWidth("a\x00b") > f.getTextWidth("ab"), true);

    // A text whose canvas would pass the canvas limit.
    local huge = Font.GetDefault(1024);
    local line = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW";
    local text = "";
    for (local i = 0; i < 1000; i++) text += line;  // 64 KB on one line, 60 million pixels wide
    expect("huge width", huge.getTextWidth(text) > 60000000, true);
    expectError("canvas past the limit", @() huge.renderText(text, WHITE), "Font.renderText", "Invalid dimensions");

    expectError("DumpObject", @() DumpObject(f, Blob()), "DumpObject", "Error serializing");
    expectError("DumpObject in a table", @() DumpObject({font = f}, Blob()), "DumpObject", "Error serializing");
}

function drawing() {
    OpenWindow(320, 240, false);
    local f = Font.GetDefault(22);
    expectError("DrawText count", @() DrawText(f, "x", 1), "DrawText",
                "Invalid number of arguments (3), expected at least 4");
    expectError("DrawText font", @() DrawText("f", "x", 1, 2), "DrawText",
                "Invalid argument 1 'font', expected a Font instance");
    expectError("DrawText no font", @() DrawText(Font(), "x", 1, 2), "DrawText",
                "Invalid argument 1 'font', expected a Font instance");
    expectError("DrawText text", @() DrawText(f, 3, 1, 2), "DrawText", "Invalid argument 2 'text', expected a string");
    expectError("DrawText x", @() DrawText(f, "x", "1", 2), "DrawText", "Invalid argument 3 'x', expected a integer");
    expectError("DrawText y", @() DrawText(f, "x", 1, null), "DrawText", "Invalid argument 4 'y', expected a integer");
    expectError("DrawText color", @() DrawText(f, "x", 1, 2, "red"), "DrawText",
                "Invalid argument 5 'color', expected a integer");

    // DrawText against renderText drawn as a texture, on a shaded background.
    local texts = ["Hello, World!", "Caf\xc3\xa9 \xc3\x85ngstr\xc3\xb6m", "two\nlines", "AV To", "bad \xff\xfe", "\xe4\xb8\x80?", ""];
    local colors = [WHITE, CreateColor(200, 30, 90)];
    foreach (text in texts)
        foreach (color in colors) {
            local canvas = f.renderText(text, color);
            local box = Rect(7, 11, canvas.width, canvas.height);
            ShowFrame();
            DrawRect(Rect(0, 0, 320, 240), BLUE, GREEN, RED, YELLOW);
            DrawText(f, text, 7, 11, color);
            local drawn = CloneFrame(box);
            ShowFrame();
            DrawRect(Rect(0, 0, 320, 240), BLUE, GREEN, RED, YELLOW);
            DrawImage(Texture(canvas), 7, 11);
            expect("DrawText '" + text + "' " + color, sameCanvas(drawn, CloneFrame(box)), true);
        }
    // The default colour is white.
    ShowFrame();
    DrawText(f, "Default", 0, 0);
    local plain = CloneFrame(Rect(0, 0, 100, 30));
    ShowFrame();
    DrawText(f, "Default", 0, 0, WHITE);
    expect("default colour", sameCanvas(plain, CloneFrame(Rect(0, 0, 100, 30))), true);
    // Nothing for the empty text, and nothing left on the frame by text far outside it.
    ShowFrame();
    DrawText(f, "", 0, 0);
    DrawText(f, "far away", -100000, 5);
    DrawText(f, "far below", 5, 100000);
    expect("nothing drawn", allBlack(CloneFrame()), true);

    // A megabyte of text, on one line and on many: drawn without trouble.
    local chunk = "The quick brown fox jumps over the lazy dog \xc3\xa9\xff\t0123456789\n";
    local big = "";
    while (big.len() < 1048576) big += chunk;
    local start = GetTicks();
    DrawText(f, big, 0, 0);
    DrawText(f, big.slice(0, 200000) + big.slice(0, 200000), -5, -5, RED);
    ShowFrame();
    expect("megabyte width", f.getTextWidth(big) > 0, true);
    print("1 MB of text: DrawText and getTextWidth took " + (GetTicks() - start) + " ms");
}

function allBlack(c) {
    foreach (value in c)
        if (value != BLACK) return false;
    return true;
}

function main() {
    noWindow();
    loading();
    loadingErrors();
    members();
    drawing();
    finish();
}
