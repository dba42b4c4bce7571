#include "core/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM};
constexpr unsigned char kEndWatch = 0;  // written by the destructor; no signal has number 0

// Made once and kept for the process: a handler running on another thread may still write
// to it while a watch goes.
int g_pipe[2] = {-1, -1};
struct sigaction g_previous[2];

void OnSignal(int number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(number);
    (void)!write(g_pipe[1], &byte, 1);  // a full pipe drops it: enough signals are queued
    errno = saved;
}

void PutBackHandlers() {
    for (size_t i = 0; i < 2; ++i) sigaction(kSignals[i], &g_previous[i], nullptr);
}

}  // namespace

StopSignalWatch::StopSignalWatch(StopActions actions, std::chrono::milliseconds grace)
    : actions_(std::move(actions)), grace_(grace) {
    if (g_pipe[0] < 0 && pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    unsigned char stale;
    while (read(g_pipe[0], &stale, 1) == 1) {
    }
    // Before the thread starts, which then sees g_previous; a signal meanwhile waits in the
    // pipe.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < 2; ++i) sigaction(kSignals[i], &action, &g_previous[i]);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        PutBackHandlers();  // the signals keep what they had
    }
}

StopSignalWatch::~StopSignalWatch() {
    if (!thread_.joinable()) return;
    PutBackHandlers();
    (void)!write(g_pipe[1], &kEndWatch, 1);
    thread_.join();
}

void StopSignalWatch::run() {
    using Clock = std::chrono::steady_clock;
    int signals = 0;
    bool stopped = false;
    bool inGrace = false;  // between the first signal and graceEnd
    Clock::time_point graceEnd{};
    auto stop = [&] {
        stopped = true;
        inGrace = false;
        actions_.stop();
        PutBackHandlers();
    };
    for (;;) {
        int timeout = -1;
        if (inGrace) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(graceEnd - Clock::now());
            timeout = left.count() > 0 ? int(left.count()) + 1 : 0;
        }
        pollfd readable{g_pipe[0], POLLIN, 0};
        poll(&readable, 1, timeout);
        unsigned char byte;
        while (read(g_pipe[0], &byte, 1) == 1) {
            if (byte == kEndWatch) return;
            if (stopped) continue;
            if (++signals == 1) {
                actions_.askToQuit();
                inGrace = true;
                graceEnd = Clock::now() + grace_;
            } else {
                stop();
            }
        }
        if (inGrace && Clock::now() >= graceEnd) {
            inGrace = false;
            if (!actions_.quitTaken()) stop();
        }
    }
}
