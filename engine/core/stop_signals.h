#pragma once
#include <chrono>
#include <functional>
#include <thread>

// What SIGINT and SIGTERM do while a game runs. The first asks the game to quit (the quit
// event a game that reads events ends on); the game is stopped if it has not taken that
// request once the grace time has passed, or at the next signal. Once it has been stopped,
// the signals have their usual effect again, so a game stuck where it cannot be stopped
// still ends at the next Ctrl-C.
//
// The signal handler only writes the signal's number into a pipe; a thread of the watch
// reads it and runs the actions, which must therefore be safe to run on that thread.
struct StopActions {
    std::function<void()> askToQuit;  // at the first signal
    std::function<bool()> quitTaken;  // whether the game has taken that request
    std::function<void()> stop;       // stop the game now
};

// One at a time: it owns the two signals' handlers from construction to destruction, when
// the handlers found at construction are put back.
class StopSignalWatch {
public:
    StopSignalWatch(StopActions actions, std::chrono::milliseconds grace);
    ~StopSignalWatch();
    StopSignalWatch(const StopSignalWatch&) = delete;
    StopSignalWatch& operator=(const StopSignalWatch&) = delete;

private:
    void run();

    StopActions actions_;
    std::chrono::milliseconds grace_;
    std::thread thread_;
};
