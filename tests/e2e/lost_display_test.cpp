// The display goes away under a running game: the X server the engine draws on is killed
// while the game loops. The engine must end by itself with exit code 0, the log's last line
// saying why, and output.txt holding everything the game printed before.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include <X11/Xlib.h>

#include "engine_runner.h"

namespace {

using testing_support::EngineGame;
using testing_support::RunOptions;
using testing_support::RunResult;
using Clock = std::chrono::steady_clock;

// Generous limits against hangs only; none of them is a measure of speed.
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr int kRunLimitSeconds = 60;
// Servers (and runs) tried before a case gives up.
constexpr int kStartAttempts = 5;

// An X server of the test's own, on a display number it picks itself (-displayfd). Other
// tests start X servers of their own at the same time, and a server that reported its number
// may still lose its sockets to one of them; the server is therefore asked to answer (a
// connection opened and closed again) before it counts as started, and a new one is started
// otherwise. A game that cannot reach its display would run on no display at all.
class OwnXServer {
public:
    OwnXServer() {
        for (int attempt = 0; attempt < kStartAttempts && !answers(); ++attempt) {
            kill();
            start();
        }
        if (!answers()) display_.clear();
    }
    ~OwnXServer() { kill(); }
    const std::string& display() const { return display_; }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    bool answers() const {
        if (pid_ <= 0 || display_.empty()) return false;
        Display* connection = XOpenDisplay(display_.c_str());
        if (!connection) return false;
        XCloseDisplay(connection);
        return true;
    }

    void start() {
        display_.clear();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(fds[1], 3);  // -displayfd 3: the number is written there once it listens
            const char* argv[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "640x480x24",
                                  "-nolisten", "tcp", "-noreset", nullptr};
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 1);
            dup2(devnull, 2);
            execvp(argv[0], const_cast<char**>(argv));
            _exit(127);
        }
        close(fds[1]);
        pollfd ready{fds[0], POLLIN, 0};
        char digits[16] = {};
        if (pid_ > 0 && poll(&ready, 1, int(std::chrono::milliseconds(kStartLimit).count())) > 0) {
            const ssize_t n = read(fds[0], digits, sizeof digits - 1);
            if (n > 0) display_ = ":" + std::string(digits, size_t(n - (digits[n - 1] == '\n')));
        }
        close(fds[0]);
    }

    pid_t pid_ = -1;
    std::string display_;
};

// Opens the window, prints, says it is ready through a file (output.txt is not flushed before
// the end), prints again and loops for ever on loopBody.
std::string LoopingGame(const std::string& loopBody) {
    return "function main() {\n"
           "    OpenWindow(320, 240, false);\n"
           "    print(\"window open\");\n"
           "    File.Open(\"ready.txt\", File.OUT).close();\n"
           "    print(\"looping\");\n"
           "    while (true) { " + loopBody + " }\n"
           "}\n";
}

struct Outcome {
    RunResult run;
    bool ready = false;        // the game had its window and was looping
    bool videoFailed = false;  // the engine could not reach the display at all
    std::chrono::milliseconds took{0};
};

// Starts a server and the looping game on it, kills the server once the game loops and
// waits for the engine to end.
Outcome RunUntilTheServerDies(const char* loopBody) {
    Outcome outcome;
    OwnXServer server;
    if (server.display().empty()) return outcome;
    EngineGame game;
    game.writeFile("data/game.nut", LoopingGame(loopBody));
    RunOptions options;
    options.env = {"DISPLAY=" + server.display(), "SDL_VIDEODRIVER=x11"};
    options.timeoutSeconds = kRunLimitSeconds;  // marks a hang
    std::future<RunResult> running =
        std::async(std::launch::async, [&] { return game.run({}, options); });

    const Clock::time_point waitingSince = Clock::now();
    while (!game.exists("data/ready.txt") && Clock::now() - waitingSince < kStartLimit &&
           running.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
    }
    outcome.ready = game.exists("data/ready.txt");
    const Clock::time_point killed = Clock::now();
    server.kill();
    outcome.run = running.get();
    outcome.took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed);
    outcome.videoFailed = outcome.run.log.find("Could not initialize video") != std::string::npos;
    return outcome;
}

TEST(LostDisplay, TheEngineEndsAtOnceWithTheLogLineAndTheOutput) {
    const struct {
        const char* name;
        const char* loopBody;
    } cases[] = {
        {"pumping events and showing frames", "UpdateInput(); ShowFrame(); Sleep(1);"},
        {"drawing and showing frames only", "DrawRect(Rect(1, 1, 8, 8), CreateColor(255, 0, 0)); ShowFrame(); Sleep(1);"},
        {"reading events only", "while (GetEvent() != null) {} Sleep(1);"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        // A server can still lose its sockets to another test's between its answer and the
        // engine's connection; the engine then fails to start its video, and the case is run
        // again on a new server. SDL is held to X11, so it cannot fall back to drawing nowhere.
        for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
            outcome = RunUntilTheServerDies(c.loopBody);
            if (outcome.ready || !outcome.videoFailed) break;
        }
        const RunResult& run = outcome.run;
        ASSERT_TRUE(outcome.ready) << "the game never got going:\n" << run.log;
        std::printf("[ %s: ended %lld ms after the X server was killed ]\n", c.name,
                    static_cast<long long>(outcome.took.count()));

        EXPECT_FALSE(run.timedOut) << "still running " << kRunLimitSeconds << " s later";
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 0);
        ASSERT_FALSE(run.logLines().empty());
        EXPECT_EQ(run.logLines().back(), "Error  : Lost the connection to the display") << run.log;
        EXPECT_EQ(run.output, "window open\nlooping\n");
    }
}

}  // namespace
