#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "temp_dir.h"

// Runs the real engine executable for end-to-end tests.
//
//   testing_support::EngineGame game;                 // temporary start directory
//   game.writeConfig("[Engine]\nDataPath=g\n");      // optional engine.cfg
//   game.writeFile("g/game.nut", "function main() { print(\"hi\"); }");
//   auto run = game.run({"-arg", "1"});               // build/bin/engine, waits for it
//   EXPECT_EQ(run.log, ...);                          // engine.log of the start directory
//   EXPECT_EQ(run.output, "hi");                      // output.txt of the game directory
//
// The engine runs with the test's environment plus ALSOFT_DRIVERS=null (so OpenAL needs no
// sound card) and whatever RunOptions::env adds; DISPLAY is inherited (run under xvfb-run).
// A sanitizer report on the engine's stderr fails the running test (sanitizer build).
namespace testing_support {

// Path of build/bin/engine, fixed at build time.
const char* EnginePath();

struct RunOptions {
    // Game directory, relative to the start directory, whose output.txt is read back.
    std::string gameDir = "data";
    // Extra "NAME=value" entries; they override inherited ones of the same name.
    std::vector<std::string> env;
    // Only against hangs: the engine is killed after this long and timedOut is set.
    int timeoutSeconds = 120;
    // When the test runs as root, run the engine as user and group 65534 (nobody), so that
    // permission bits apply to it.
    bool unprivileged = false;
    // Standard output on a pseudo-terminal (raw, so newlines stay as they are) instead of a
    // file; stdoutText is what reached it.
    bool stdoutIsTerminal = false;
};

struct RunResult {
    bool timedOut = false;
    int exitCode = -1;  // -1 unless the process exited normally
    int signal = 0;     // the signal that ended the process, or 0
    bool logExists = false;
    std::string log;     // engine.log of the start directory ("" when missing)
    std::string output;  // output.txt of the game directory ("" when missing)
    std::string stdoutText, stderrText;

    // engine.log split into lines (without the newline characters).
    std::vector<std::string> logLines() const;
    bool exitedCleanly() const { return !timedOut && signal == 0 && exitCode == 0; }
};

// The engine started in the background, for tests that act on it while it runs (send it
// signals, wait for what it writes). Destroying it kills a run nobody waited for.
//
//   auto engine = game.start({}, options);
//   ASSERT_TRUE(WaitUntil([&] { return game.exists("data/ready.txt"); }));
//   engine.signal(SIGINT);
//   RunResult run = engine.wait();
class RunningEngine {
public:
    RunningEngine(const std::string& startDir, const std::vector<std::string>& args,
                  const RunOptions& options, const std::string& captureDir);
    ~RunningEngine();
    RunningEngine(const RunningEngine&) = delete;
    RunningEngine& operator=(const RunningEngine&) = delete;

    bool signal(int number) const;
    int pid() const { return pid_; }
    // What the engine has written to its stderr so far.
    std::string stderrSoFar() const;
    // Whether it has ended (the result is then ready for wait()).
    bool ended();
    // Waits until it ends, killing it after options.timeoutSeconds, and collects the result.
    RunResult wait();

private:
    void readTerminal();

    std::string startDir_, gameDir_, outPath_, errPath_;
    int timeoutSeconds_;
    int terminal_ = -1;  // the pseudo-terminal's master side, when stdout is one
    std::string terminalText_;
    int pid_ = -1;
    bool reaped_ = false;
    int status_ = 0;
};

// Polls the condition until it holds, for up to limitSeconds (only against a hang); whether
// it held.
bool WaitUntil(const std::function<bool()>& condition, int limitSeconds = 60);

// A temporary start directory. The engine's stdout and stderr are kept outside it, so it
// holds only what the test and the engine put there.
class EngineGame {
public:
    EngineGame();
    // Absolute path of the start directory (the engine's /engine).
    const std::string& startDir() const { return startDir_; }
    std::string at(const std::string& relative) const;
    void writeFile(const std::string& relative, const std::string& contents) const;
    void writeConfig(const std::string& contents) const { writeFile("engine.cfg", contents); }
    void makeDir(const std::string& relative) const;
    bool exists(const std::string& relative) const;
    // Runs the engine in the start directory with these arguments (after argv[0]).
    RunResult run(const std::vector<std::string>& args = {}, const RunOptions& options = {}) const;
    // Starts it in the background.
    std::unique_ptr<RunningEngine> start(const std::vector<std::string>& args = {},
                                         const RunOptions& options = {}) const;

private:
    TempDir root_;
    std::string startDir_;
};

// Runs the engine with its current directory set to startDir.
RunResult RunEngine(const std::string& startDir, const std::vector<std::string>& args,
                    const RunOptions& options, const std::string& captureDir);

}  // namespace testing_support
