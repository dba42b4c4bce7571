// The best score and its player's name, kept in /data/highscore.json between runs.
//
// A plain table is written with JSONStringify and read back with JSONParse. The file lives
// in the game's own directory ("/data"), the one tree a game may freely write to. A missing
// or damaged file is not an error: the game just starts from zero.

HighScoreFile <- "/data/highscore.json";

// Returns the stored record, { best = score, name = "who made it" }, or a record of 0.
function LoadHighScore() {
    local record = { best = 0, name = "" };
    if (!DoesFileExist(HighScoreFile))
        return record;
    try {
        local file = File.Open(HighScoreFile);
        file.seek(0, Stream.END);        // the file's size is the position of its end
        local size = file.tell();
        file.seek(0);
        local saved = JSONParse(file.readString(size));
        file.close();
        if (typeof saved == "table" && "best" in saved && typeof saved.best == "integer") {
            record.best = saved.best;
            if ("name" in saved && typeof saved.name == "string")   // older files have none
                record.name = saved.name;
        }
    } catch (error) {
        print("high score file unreadable, starting from 0: " + error);
    }
    return record;
}

function SaveHighScore(record) {
    local file = File.Open(HighScoreFile, File.OUT);   // created or truncated
    file.writeString(JSONStringify({ best = record.best, name = record.name, saved = GetTime() }));
    file.close();
}

// Asks for the player's name after a new best score. Text input is on only while the name is
// typed: the text comes as TEXT_INPUT_EVENT (Controls collects it), composed by the keyboard
// layout (capitals, accents), while Return and Backspace still come as key events.
class NameEntry {
    name = "";
    static MaxBytes = 12;   // of UTF-8: a dozen letters, fewer with accents; fits the bar

    constructor() {
        StartTextInput();
    }

    // Takes this frame's typing; true once Return (or a pad's START or A) has ended it.
    function update(controls) {
        name += controls.typed;
        for (local i = 0; i < controls.erase && name.len() > 0; i++)
            name = WithoutLastCharacter(name);
        while (name.len() > MaxBytes)
            name = WithoutLastCharacter(name);
        if (!controls.restart)
            return false;
        finish();
        return true;
    }

    // The name to keep, and text input off again.
    function finish() {
        StopTextInput();
        if (name == "")
            name = "PLAYER";
        return name;
    }

    function draw(font, y) {
        DrawCentred(font, "NEW BEST SCORE - type your name", y, YELLOW);
        // A blinking bar after the name shows where the text goes.
        local bar = (GetPreciseTime() * 2).tointeger() % 2 == 0 ? "_" : " ";
        DrawCentred(font, name + bar, y + 35, WHITE);
        DrawCentred(font, "Return to save it", y + 70, CreateColor(160, 160, 160));
    }
}

// The text without its last UTF-8 character: its continuation bytes (10xxxxxx) and the byte
// that starts it.
function WithoutLastCharacter(text) {
    local end = text.len() - 1;
    while (end > 0 && (text[end] & 0xC0) == 0x80)
        end--;
    return text.slice(0, end);
}
