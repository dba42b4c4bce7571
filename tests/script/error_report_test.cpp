// What a game author sees of an error no script caught: the runner's Error line as it always
// was, then the call stack at the point of the error, then the compile error of a failed
// load; engine.log and standard error both get them. Games run headless in the real engine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine_runner.h"
#include "game_folders.h"

namespace {

using testing_support::EngineGame;
using testing_support::RunOptions;
using testing_support::RunResult;

// Compared with whole log lines, so the padding before the colon matters. What precedes this line
// in the log is left out of the comparison.
const char* const kRunGame = "Info   : Run game";

// The log lines after "Run game".
std::vector<std::string> LinesAfterRunGame(const RunResult& run) {
    const std::vector<std::string> lines = run.logLines();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == kRunGame) return std::vector<std::string>(lines.begin() + long(i) + 1, lines.end());
    // Returned as if it were a log line, so the comparison fails and the printed log says why.
    return {"(no \"Run game\" line)"};
}

// A '*' in an expected line stands for any text (an address, a count).
bool Matches(const std::string& expected, const std::string& line) {
    // Only the first '*' is a wildcard; a later one would be compared literally. Without a '*' the
    // lines must be equal.
    const size_t star = expected.find('*');
    if (star == std::string::npos) return line == expected;
    // For "... * more" the star is at 4 and tail is 5: the line must start with the first 4
    // characters and end with " more". The size test comes first, so prefix and suffix cannot
    // overlap and line.size() - tail cannot wrap below zero.
    const size_t tail = expected.size() - star - 1;
    return line.size() >= expected.size() - 1 && line.compare(0, star, expected, 0, star) == 0 &&
           line.compare(line.size() - tail, tail, expected, star + 1, tail) == 0;
}

// The lines of text that start with "Error  : ".
std::vector<std::string> ErrorLines(const std::string& text) {
    // The rfind call with position 0 tests just the start of each line. Order and duplicates are
    // kept, so two results are equal only if the same errors came in the same order.
    std::vector<std::string> errors;
    for (const std::string& line : testing_support::SplitLines(text))
        if (line.rfind("Error  : ", 0) == 0) errors.push_back(line);
    return errors;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// One game to run and what it must leave behind. The last two fields have defaults, so a case that
// prints nothing and ships its source can omit them.
struct FailingGame {
    const char* name;
    std::map<std::string, std::string> files;  // relative to the game directory
    // An unexpected extra line fails the case just as a missing one does.
    std::vector<std::string> expected;         // every log line after "Run game"
    const char* output = "";                   // output.txt
    bool compileMain = false;                  // ship game.nut as game.nutc, compiled by nutc
};

std::vector<std::string> RepeatedFrame(const std::string& line, size_t count) {
    return std::vector<std::string>(count, line);
}

std::vector<FailingGame> Cases() {
    // The number in brackets after a compile error's line is the column: in "function f( {" the
    // brace is character 13, and in "local x = ;" the semicolon is character 11. A compile error
    // the script caught must leave no line of its own, so the case that later throws "later"
    // expects none, and the case with three bad sources expects the one for second.nut.
    std::vector<FailingGame> cases = {
        {"misspelt global",
         {{"game.nut",
           "function draw() {\n"
           "    DrawImag(1, 2);\n"
           "}\n"
           "function main() {\n"
           "    draw();\n"
           "}\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: the index "
          "'DrawImag' does not exist",
          "Error  :   at draw (/data/game.nut:2)", "Error  :   at main (/data/game.nut:5)"}},
        {"wrong argument count",
         {{"game.nut",
           "function add(a, b) { return a + b; }\n"
           "function update() {\n"
           "    return add(1);\n"
           "}\n"
           "function main() { update(); }\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: wrong number "
          "of parameters",
          "Error  :   at update (/data/game.nut:3)", "Error  :   at main (/data/game.nut:5)"}},
        {"null index",
         {{"game.nut",
           "function main() {\n"
           "    local player = null;\n"
           "    print(player.x);\n"
           "}\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: the index 'x' "
          "does not exist",
          "Error  :   at main (/data/game.nut:3)"}},
        {"table thrown",
         {{"game.nut", "function main() {\n    throw { code = 3 };\n}\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: (table : 0x*",
          "Error  :   at main (/data/game.nut:2)"}},
        {"instance whose _tostring fails",
         {{"game.nut",
           "class Oops { function _tostring() { throw \"no text\"; } }\n"
           "function main() { throw Oops(); }\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: (instance : 0x*",
          "Error  :   at main (/data/game.nut:2)"}},
        {"error of an engine function",
         {{"game.nut", "function main() {\n    print(\"start\");\n    Rect(1, 2);\n}\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: Error in "
          "'/data/game.nut' in line 3 while executing Rect.constructor: Invalid number of arguments "
          "(2), expected 4",
          "Error  :   at main (/data/game.nut:3)"},
         "start\n"},
        {"error in top-level code",
         {{"game.nut", "function main() {}\nlocal x = null;\nx.y();\n"}},
         {"Error  : Error executing main script 'game': Unhandled exception: the index 'y' does not "
          "exist",
          "Error  :   at main (/data/game.nut:3)"}},
        {"error in a required file, three calls deep",
         {{"game.nut", "function main() {\n    RequireScript(\"lib/enemies\");\n}\n"},
          {"lib/enemies.nut",
           "function spawn() { move(); }\n"
           "function move() { aim(); }\n"
           "function aim() { local target = null; target.hit(); }\n"
           "spawn();\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: the index "
          "'hit' does not exist",
          "Error  :   at aim (/data/lib/enemies.nut:3)", "Error  :   at move (/data/lib/enemies.nut:2)",
          "Error  :   at spawn (/data/lib/enemies.nut:1)", "Error  :   at main (/data/lib/enemies.nut:4)",
          "Error  :   at RequireScript (native)", "Error  :   at main (/data/game.nut:2)"}},
        {"syntax error in a required file",
         {{"game.nut", "function main() {\n    print(\"loading\");\n    RequireScript(\"lib/broken\");\n}\n"},
          {"lib/broken.nut", "function ok() {}\nfunction f( {\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: Error in "
          "'/data/game.nut' in line 3 while executing RequireScript: Could not evaluate script "
          "'/data/lib/broken'",
          "Error  :   at main (/data/game.nut:3)",
          "Error  : Compile error in '/data/lib/broken.nut' line 2 (13): expected 'IDENTIFIER'"},
         "loading\n"},
        {"syntax error in an evaluated file, after a caught one",
         {{"game.nut",
           "function main() {\n"
           "    try { EvaluateScript(\"first.nut\"); } catch (e) {}\n"
           "    try { CompileString(\"(\"); } catch (e) {}\n"
           "    EvaluateScript(\"second.nut\");\n"
           "}\n"},
          {"first.nut", "local = 1;\n"},
          {"second.nut", "\n\nlocal x = ;\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: Error in "
          "'/data/game.nut' in line 4 while executing EvaluateScript: Could not evaluate script "
          "'/data/second.nut'",
          "Error  :   at main (/data/game.nut:4)",
          "Error  : Compile error in '/data/second.nut' line 3 (11): expression expected"}},
        {"run-time error after a caught compile error",
         {{"game.nut",
           "function main() {\n"
           "    try { RequireScript(\"broken\"); } catch (e) {}\n"
           "    throw \"later\";\n"
           "}\n"},
          {"broken.nut", "x = = 1;\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: later",
          "Error  :   at main (/data/game.nut:3)"}},
        {"error inside a _dump callback",
         {{"game.nut",
           "class Saved {\n"
           "    static function _dump(instance, stream) {\n"
           "        local missing = null;\n"
           "        missing.write(stream);\n"
           "    }\n"
           "}\n"
           "function save() { DumpObject([Saved()], Blob()); }\n"
           "function main() { save(); }\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: the index "
          "'write' does not exist",
          "Error  :   at _dump (/data/game.nut:4)", "Error  :   at DumpObject (native)",
          "Error  :   at save (/data/game.nut:7)", "Error  :   at main (/data/game.nut:8)"}},
        {"the game's own error handler",
         {{"game.nut",
           "seterrorhandler(function(e) { print(\"handled: \" + e); });\n"
           "function main() {\n"
           "    local x = null;\n"
           "    x.y();\n"
           "}\n"}},
         // the game's handler ran instead of the engine's: the text comes from the error
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: the index 'y' "
          "does not exist"},
         "handled: the index 'y' does not exist\n"},
        {"compiled main script",
         {{"game.nut",
           "function check(v) {\n"
           "    Assert(v > 1);\n"
           "}\n"
           "function main() {\n"
           "    check(2);\n"
           "    check(0);\n"
           "}\n"}},
         {"Error  : Error calling 'main' in main script 'game': Unhandled exception: Error in "
          "'/data/game.nut' in line 2 while executing Assert: Assertion failed",
          "Error  :   at check (/data/game.nut:2)", "Error  :   at main (/data/game.nut:6)"},
         "",
         true},
    };

    // Unbounded recursion: "stack overflow" as inside a try, 50 frames and the rest counted.
    FailingGame recursion{"deep recursion",
                          {{"game.nut",
                            "function descend(n) {\n    return descend(n + 1) + 1;\n}\n"
                            "function main() { descend(0); }\n"}},
                          {"Error  : Error calling 'main' in main script 'game': Unhandled exception: "
                           "stack overflow"}};
    // The "+ 1" after the recursive call matters: Squirrel turns a plain "return f()" into a tail
    // call, which would reuse the frame instead of filling the stack.
    for (const std::string& line : RepeatedFrame("Error  :   at descend (/data/game.nut:2)", 50))
        recursion.expected.push_back(line);
    // The number of frames left out depends on how deep the stack got, so it is matched by the
    // wildcard. The frame of main is among them and has no line of its own.
    recursion.expected.push_back("Error  :   ... * more");
    cases.push_back(recursion);
    return cases;
}

// Runs headless: none of these games opens a window.
RunResult RunHeadless(const EngineGame& game) {
    RunOptions options;
    // SDL's dummy video driver needs no display, so the engine can start on a machine without one.
    options.env = {"SDL_VIDEODRIVER=dummy"};
    return game.run({}, options);
}

// Replaces a source file with its compiled form. The file must already have been written, and the
// engine must not have been started yet.
void Compile(const EngineGame& game, const std::string& relative) {
    const std::string source = game.at("data/" + relative);
    // The --name value is the path the compiled script reports, so stack lines still read
    // /data/game.nut. The source is removed after a successful compile, which leaves the engine no
    // source to load in its place.
    const std::string command = std::string(ORVANE_NUTC) + " --name /data/" + relative + " " + source +
                                " && rm " + source;
    // ASSERT leaves only this function; the calling test is marked as failed but goes on.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TEST(UncaughtErrors, LogTheLineThenTheStackThenTheCompileError) {
    for (const FailingGame& c : Cases()) {
        // Adds the case name to each failure below, since all cases share the same checks.
        SCOPED_TRACE(c.name);
        // A new game for each case keeps the scripts and logs of one from reaching the next.
        EngineGame game;
        for (const auto& [path, text] : c.files) game.writeFile("data/" + path, text);
        // Has to come between writing the files and the run, because it compiles the written
        // game.nut and deletes it.
        if (c.compileMain) Compile(game, "game.nut");
        const RunResult run = RunHeadless(game);
        // An error no script caught ends the game, but the engine itself must still exit in an
        // orderly way.
        EXPECT_TRUE(run.exitedCleanly());
        EXPECT_EQ(run.output, c.output);
        const std::vector<std::string> lines = LinesAfterRunGame(run);
        // The sizes are compared first, so the loop never indexes past either list, and it stops
        // at the first line that differs.
        bool same = lines.size() == c.expected.size();
        for (size_t i = 0; same && i < lines.size(); ++i) same = Matches(c.expected[i], lines[i]);
        // One check covers the whole log, so a failure prints both lists in full and shows missing
        // or shifted lines.
        EXPECT_TRUE(same) << "log after \"Run game\":\n" << Joined(lines) << "expected:\n" << Joined(c.expected);
        // The same Error lines on standard error, for whoever started the engine from a shell;
        // standard output is no terminal here, so print writes only output.txt.
        EXPECT_EQ(ErrorLines(run.stderrText), ErrorLines(run.log));
        EXPECT_EQ(run.stdoutText, "");
    }
}

// Covers errors raised before any script runs. The game script is valid and empty, so the error
// has to come from starting the engine.
TEST(UncaughtErrors, StartUpErrorsReachStandardErrorToo) {
    EngineGame game;
    game.writeFile("data/game.nut", "function main() {}");
    RunOptions options;
    // SDL has no driver of this name, so setting up video must fail.
    options.env = {"SDL_VIDEODRIVER=no_such_driver"};
    const RunResult run = game.run({}, options);
    EXPECT_TRUE(run.exitedCleanly());
    const std::vector<std::string> errors = ErrorLines(run.stderrText);
    // ASSERT, because errors.back() below is undefined on an empty list.
    ASSERT_FALSE(errors.empty()) << run.stderrText;
    EXPECT_EQ(errors, ErrorLines(run.log));
    // Just the last error is fixed here; others may precede it as long as both outputs agree.
    EXPECT_EQ(errors.back(), "Error  : Could not initialize video");
}

TEST(Print, ReachesATerminalOnStandardOutputAsWellAsOutputTxt) {
    EngineGame game;
    // The doubled backslash reaches the script as \n, so the second print holds a line break of
    // its own.
    game.writeFile("data/game.nut", "function main() { print(\"hello\"); print(\"two\\nlines\"); }");
    RunOptions options;
    options.env = {"SDL_VIDEODRIVER=dummy"};
    // This is what differs from the runs above, where standard output is no terminal and must stay
    // empty.
    options.stdoutIsTerminal = true;
    const RunResult run = game.run({}, options);
    EXPECT_TRUE(run.exitedCleanly());
    // Two print calls give three lines: each call ends its text with a newline, and "two\nlines"
    // brings one more.
    EXPECT_EQ(run.stdoutText, "hello\ntwo\nlines\n");
    // Writing to the terminal must not replace output.txt, so both receive the same text.
    EXPECT_EQ(run.output, "hello\ntwo\nlines\n");
}

}  // namespace
