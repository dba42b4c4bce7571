/*
 * Copies a folder with a small game into an engine start directory, runs it and judges the run by
 * the expectation files in that folder. InstallGameFolder has to come before RunGameFolder, which
 * starts whatever the start directory holds and reads the folder itself only for arguments,
 * environment and expectations. Both rely on data/ being the default RunOptions::gameDir, since
 * output.txt is read back from there.
 */
#include "game_folders.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace fs = std::filesystem;

namespace testing_support {

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> GameFolderNames(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.is_directory()) names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order; sorting keeps the list the same from run to run.
    std::sort(names.begin(), names.end());
    return names;
}

void InstallGameFolder(const EngineGame& game, const fs::path& folder,
                       const std::string& harnessPath) {
    // A directory is visited before its contents, so it is made before files are written into it.
    // Only a top-level checks.nut is held back; one in a sub-folder is copied like other files.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string relative = fs::relative(entry.path(), folder).string();
        if (entry.is_directory())
            game.makeDir("data/" + relative);
        else if (relative != "checks.nut")
            game.writeFile("data/" + relative, ReadFile(entry.path().string()));
    }
    if (fs::exists(folder / "checks.nut"))
        game.writeFile("data/game.nut",
                       ReadFile(harnessPath) + ReadFile((folder / "checks.nut").string()));
}

namespace {

// Every expected line starts some log line, in order.
void ExpectLogLines(const RunResult& run, const std::vector<std::string>& expected) {
    // One forward pass over the log, using up each matched line: a log of a, b, c satisfies a, c
    // but not c, a, and a line expected twice must occur twice. It stops at the first missing
    // line, as the search has then reached the log's end.
    std::vector<std::string> lines = run.logLines();
    size_t at = 0;
    for (const std::string& want : expected) {
        while (at < lines.size() && lines[at].compare(0, want.size(), want) != 0) ++at;
        EXPECT_LT(at, lines.size()) << "missing log line: " << want << "\nlog:\n" << run.log;
        if (at == lines.size()) return;
        ++at;
    }
}

}  // namespace

void RunGameFolder(const EngineGame& game, const fs::path& folder,
                   const std::vector<std::string>& extraEnv) {
    // A folder that moved or lost its files would otherwise expect nothing and pass.
    ASSERT_TRUE(fs::is_directory(folder)) << folder;
    ASSERT_TRUE(fs::exists(folder / "checks.nut") || fs::exists(folder / "expected_output.txt") ||
                fs::exists(folder / "expected_log.txt"))
        << folder << " holds no checks.nut, expected_output.txt or expected_log.txt";
    RunOptions options;
    options.env = SplitLines(ReadFile((folder / "env.txt").string()));
    // Added last, so extraEnv wins over an env.txt entry of the same name.
    options.env.insert(options.env.end(), extraEnv.begin(), extraEnv.end());
    RunResult run = game.run(SplitLines(ReadFile((folder / "args.txt").string())), options);
    ASSERT_TRUE(run.exitedCleanly()) << "exit " << run.exitCode << " signal " << run.signal
                                     << "\n" << run.stderrText << "\nlog:\n" << run.log;
    if (fs::exists(folder / "checks.nut")) {
        std::vector<std::string> lines = SplitLines(run.output);
        for (const std::string& line : lines) EXPECT_NE(line.rfind("FAIL", 0), 0u) << line;
        ASSERT_FALSE(lines.empty()) << "no output; log:\n" << run.log;
        EXPECT_EQ(lines.back().rfind("done ", 0), 0u) << run.output << "\nlog:\n" << run.log;
        // The comma and space before the 0 matter: "done 12 checks, 10 failed" does not match.
        EXPECT_NE(lines.back().find(" checks, 0 failed"), std::string::npos) << lines.back();
    }
    if (fs::exists(folder / "expected_output.txt")) {
        EXPECT_EQ(run.output, ReadFile((folder / "expected_output.txt").string()))
            << "log:\n" << run.log;
    }
    // Without an expected log no lines are required, but the exception check below still applies.
    std::string expectedLog = ReadFile((folder / "expected_log.txt").string());
    ExpectLogLines(run, SplitLines(expectedLog));
    if (expectedLog.find("Exception caught") == std::string::npos) {
        EXPECT_EQ(run.log.find("Exception caught"), std::string::npos) << run.log;
    }
}

}  // namespace testing_support
