/*
 * Runs the engine as a child process and turns its end into a RunResult. The RunningEngine
 * constructor prepares arguments and environment and forks; the child sets up its descriptors,
 * process group and user before exec. wait() polls ended() until exit or the deadline, then
 * gathers log, output and captured streams. reaped_ and status_ carry the child's end between
 * ended(), wait() and the destructor, so a collected child is not waited for again. EngineGame
 * puts the start directory under a temporary root, which serves as capture directory.
 */
#include "engine_runner.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <termios.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testing_support {

namespace {

// The compared part includes the '=', so PATH=x matches PATH=/bin but not PATHEXT=y. assignment
// must contain an '=', because without one the compared length wraps to 0 and any entry matches.
bool SameName(const std::string& entry, const std::string& assignment) {
    const size_t eq = assignment.find('=');
    return entry.compare(0, eq + 1, assignment, 0, eq + 1) == 0;
}

// Later entries of extra win over earlier ones and over the default: ALSOFT_DRIVERS=wave in extra
// overwrites the null entry in place. Inherited entries with an overridden name are dropped,
// leaving the child one value for it.
std::vector<std::string> BuildEnvironment(const std::vector<std::string>& extra) {
    std::vector<std::string> overrides = {"ALSOFT_DRIVERS=null"};
    for (const std::string& e : extra) {
        bool replaced = false;
        for (std::string& o : overrides) {
            if (SameName(o, e)) {
                o = e;
                replaced = true;
            }
        }
        if (!replaced) overrides.push_back(e);
    }
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        bool replaced = false;
        for (const std::string& o : overrides) replaced = replaced || SameName(entry, o);
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), overrides.begin(), overrides.end());
    return env;
}

// The pointers lead into strings, which must stay alive and unchanged until exec; the closing null
// marks the end of the list for execve.
std::vector<char*> CStrings(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs in the forked child; only async-signal-safe calls until exec. stdout goes to the
// terminal when one is given (>= 0), else to outPath.
[[noreturn]] void ExecEngine(const std::string& startDir, char** argv, char** envp,
                             const std::string& outPath, const std::string& errPath,
                             bool unprivileged, int terminal) {
    const int out = terminal >= 0 ? terminal : open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open("/dev/null", O_RDONLY);
    // The exit status tells which step failed, as seen in RunResult::exitCode: 126 for the files,
    // 125 for giving up root, 124 for chdir, 127 for exec. _exit skips the exit handlers and stdio
    // buffers inherited from the test process.
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // With a process group of its own, the engine can be killed along with children it started,
    // through kill(-pid_).
    setpgid(0, 0);
    if (unprivileged && geteuid() == 0) {
        // Groups go first because after setuid the process may no longer change them. The capture
        // files are already open, so user 65534 needs no write access to their directory, but
        // chdir below runs with the reduced rights.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(125);
    }
    if (chdir(startDir.c_str()) != 0) _exit(124);
    execve(argv[0], argv, envp);
    static const char message[] = "test_support: could not execute the engine\n";
    (void)!write(2, message, sizeof message - 1);
    _exit(127);
}

}  // namespace

const char* EnginePath() { return ORVANE_ENGINE_PATH; }

std::vector<std::string> RunResult::logLines() const {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < log.size()) {
        size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        lines.push_back(log.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// An absolute options.gameDir is taken as it is; a relative one goes under startDir, so /t/start
// and data give /t/start/data. The argument and environment arrays are finished before fork
// because the child must not allocate memory before exec.
RunningEngine::RunningEngine(const std::string& startDir, const std::vector<std::string>& args,
                             const RunOptions& options, const std::string& captureDir)
    : startDir_(startDir),
      gameDir_(!options.gameDir.empty() && options.gameDir[0] == '/' ? options.gameDir
                                                                      : startDir + "/" + options.gameDir),
      outPath_(captureDir + "/engine.stdout"),
      errPath_(captureDir + "/engine.stderr"),
      timeoutSeconds_(options.timeoutSeconds) {
    std::vector<std::string> argStrings = {EnginePath()};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<std::string> envStrings = BuildEnvironment(options.env);
    std::vector<char*> argv = CStrings(argStrings);
    std::vector<char*> envp = CStrings(envStrings);
    int terminalSlave = -1;
    if (options.stdoutIsTerminal) {
        if (openpty(&terminal_, &terminalSlave, nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("no pseudo-terminal");
        termios raw{};
        tcgetattr(terminalSlave, &raw);
        cfmakeraw(&raw);
        tcsetattr(terminalSlave, TCSANOW, &raw);
        // Non-blocking, so readTerminal returns to the polling loop when no text is waiting.
        fcntl(terminal_, F_SETFL, O_NONBLOCK);
    }
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0)
        ExecEngine(startDir, argv.data(), envp.data(), outPath_, errPath_, options.unprivileged,
                   terminalSlave);
    if (terminalSlave >= 0) close(terminalSlave);
}

void RunningEngine::readTerminal() {
    if (terminal_ < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(terminal_, buffer, sizeof buffer)) > 0) terminalText_.append(buffer, size_t(n));
}

RunningEngine::~RunningEngine() {
    if (!reaped_) {
        // The second kill covers a child that has not reached setpgid yet, when no group with its
        // id exists. The blocking waitpid then collects it, leaving no zombie.
        kill(-pid_, SIGKILL);
        kill(pid_, SIGKILL);
        waitpid(pid_, &status_, 0);
    }
    if (terminal_ >= 0) close(terminal_);
}

// Once the child is reaped its pid may belong to another process, so nothing is sent.
bool RunningEngine::signal(int number) const { return !reaped_ && kill(pid_, number) == 0; }

std::string RunningEngine::stderrSoFar() const { return ReadFile(errPath_); }

bool RunningEngine::ended() {
    if (reaped_) return true;
    // WNOHANG gives 0 while the engine runs; at its end the status stays in status_ for wait().
    const pid_t done = waitpid(pid_, &status_, WNOHANG);
    if (done == pid_) reaped_ = true;
    return reaped_;
}

RunResult RunningEngine::wait() {
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds_);
    while (!ended()) {
        readTerminal();  // a full terminal would hold the engine up
        if (std::chrono::steady_clock::now() > deadline) {
            result.timedOut = true;
            kill(-pid_, SIGKILL);
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            reaped_ = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (WIFEXITED(status_)) result.exitCode = WEXITSTATUS(status_);
    if (WIFSIGNALED(status_)) result.signal = WTERMSIG(status_);

    const std::string logPath = startDir_ + "/engine.log";
    result.logExists = FileExists(logPath);
    result.log = ReadFile(logPath);
    result.output = ReadFile(gameDir_ + "/output.txt");
    // Picks up what the engine wrote between the last poll and its end.
    readTerminal();
    result.stdoutText = terminal_ >= 0 ? terminalText_ : ReadFile(outPath_);
    result.stderrText = ReadFile(errPath_);
    // In the sanitizer build every run is checked, whatever the test itself looks at.
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "}) {
        if (result.stderrText.find(report) != std::string::npos)
            ADD_FAILURE() << "the engine reported a sanitizer error:\n" << result.stderrText;
    }
    return result;
}

bool WaitUntil(const std::function<bool()>& condition, int limitSeconds) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(limitSeconds);
    // The condition is tested before the clock, so it runs at least once even with a limit of 0.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

RunResult RunEngine(const std::string& startDir, const std::vector<std::string>& args,
                    const RunOptions& options, const std::string& captureDir) {
    return RunningEngine(startDir, args, options, captureDir).wait();
}

// startDir_ is computed from root_, so root_ must stay declared before it.
EngineGame::EngineGame() : startDir_(root_.at("start")) { root_.makeDir("start"); }

std::string EngineGame::at(const std::string& relative) const { return root_.at("start/" + relative); }

void EngineGame::writeFile(const std::string& relative, const std::string& contents) const {
    root_.writeFile("start/" + relative, contents);
}

void EngineGame::makeDir(const std::string& relative) const { root_.makeDir("start/" + relative); }

bool EngineGame::exists(const std::string& relative) const { return root_.exists("start/" + relative); }

RunResult EngineGame::run(const std::vector<std::string>& args, const RunOptions& options) const {
    // An unprivileged engine must be able to reach the start directory inside the root.
    if (options.unprivileged) chmod(root_.path().c_str(), 0755);
    return RunEngine(startDir_, args, options, root_.path());
}

std::unique_ptr<RunningEngine> EngineGame::start(const std::vector<std::string>& args,
                                                 const RunOptions& options) const {
    if (options.unprivileged) chmod(root_.path().c_str(), 0755);
    return std::make_unique<RunningEngine>(startDir_, args, options, root_.path());
}

}  // namespace testing_support
