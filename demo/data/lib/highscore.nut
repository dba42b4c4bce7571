// The best score, kept in /data/highscore.json between runs.
//
// A plain table is written with JSONStringify and read back with JSONParse. The file lives
// in the game's own directory ("/data"), the one tree a game may freely write to. A missing
// or damaged file is not an error: the game just starts from zero.

HighScoreFile <- "/data/highscore.json";

// Returns the stored best score, or 0.
function LoadHighScore() {
    if (!DoesFileExist(HighScoreFile))
        return 0;
    try {
        local file = File.Open(HighScoreFile);
        file.seek(0, Stream.END);        // the file's size is the position of its end
        local size = file.tell();
        file.seek(0);
        local saved = JSONParse(file.readString(size));
        file.close();
        if (typeof saved == "table" && "best" in saved && typeof saved.best == "integer")
            return saved.best;
    } catch (error) {
        print("high score file unreadable, starting from 0: " + error);
    }
    return 0;
}

function SaveHighScore(best) {
    local file = File.Open(HighScoreFile, File.OUT);   // created or truncated
    file.writeString(JSONStringify({ best = best, saved = GetTime() }));
    file.close();
}
