/*
 * Sends real SIGINT and SIGTERM signals to the test process and checks how StopSignalWatch turns
 * them into calls on a game. The first signal asks the game to quit; after the grace time the
 * watch asks whether the request was taken and stops the game if it was not. A second signal stops
 * it without that question. Game counts these calls, and the tests poll the counters with
 * Eventually because the calls may arrive after raise() returns.
 */
#include "core/stop_signals.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Polls until the condition holds; the limit is only against a hang.
template <class Condition>
bool Eventually(Condition condition) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Stands in for a running game. The members are atomic because the test reads them while the watch
// may be changing them.
struct Game {
    std::atomic<int> askedToQuit{0};
    std::atomic<int> askedWhetherTaken{0};
    std::atomic<int> stopped{0};
    std::atomic<bool> takesTheRequest{false};
    // The callbacks capture this, so a Game must outlive its watch. The tests declare the Game
    // first, which destroys the watch before it.
    StopActions actions() {
        return {[this] { ++askedToQuit; },
                [this] {
                    ++askedWhetherTaken;
                    return takesTheRequest.load();
                },
                [this] { ++stopped; }};
    }
};

using std::chrono::milliseconds;

struct Case {
    const char* name;
    int signal;
    bool takes;
};

TEST(StopSignals, AGameThatDoesNotTakeTheRequestIsStoppedAfterTheGrace) {
    for (const Case& c : {Case{"SIGINT", SIGINT, false}, Case{"SIGTERM", SIGTERM, false}}) {
        SCOPED_TRACE(c.name);
        Game game;
        StopSignalWatch watch(game.actions(), milliseconds(5));
        raise(c.signal);
        EXPECT_TRUE(Eventually([&] { return game.stopped == 1; }));
        EXPECT_EQ(game.askedToQuit, 1);
        EXPECT_EQ(game.askedWhetherTaken, 1);
    }
}

TEST(StopSignals, AGameThatTookTheRequestIsStoppedOnlyByASecondSignal) {
    for (int signal : {SIGINT, SIGTERM}) {
        Game game;
        // Set before the signal is raised, since the watch may ask as soon as the 5 ms grace is
        // over.
        game.takesTheRequest = true;
        StopSignalWatch watch(game.actions(), milliseconds(5));
        raise(signal);
        // stop() would only follow a "not taken": none can be on its way after this one
        ASSERT_TRUE(Eventually([&] { return game.askedWhetherTaken == 1; }));
        EXPECT_EQ(game.stopped, 0);
        raise(signal);
        EXPECT_TRUE(Eventually([&] { return game.stopped == 1; }));
        EXPECT_EQ(game.askedToQuit, 1);
    }
}

// Eventually gives up after 60 seconds, far short of the one-hour grace, so a stop seen here can
// only come from the second signal. The two signals may differ: SIGTERM counts as the second after
// SIGINT.
TEST(StopSignals, ASecondSignalStopsBeforeTheGraceIsOver) {
    Game game;
    StopSignalWatch watch(game.actions(), std::chrono::hours(1));
    raise(SIGINT);
    // Waits until the first signal has been acted on, so that the two are not handled as one.
    ASSERT_TRUE(Eventually([&] { return game.askedToQuit == 1; }));
    raise(SIGTERM);
    EXPECT_TRUE(Eventually([&] { return game.stopped == 1; }));
    EXPECT_EQ(game.askedWhetherTaken, 0);
}

// The body runs in a child process, so its death does not end the test program. Exit code 1 would
// mean stop() never came and 2 that the last SIGINT did not kill; only death by SIGINT passes.
TEST(StopSignals, OnceStoppedTheNextSignalHasItsUsualEffect) {
    EXPECT_EXIT(
        {
            Game game;
            StopSignalWatch watch(game.actions(), std::chrono::hours(1));
            raise(SIGINT);
            raise(SIGINT);
            if (!Eventually([&] { return game.stopped == 1; })) std::exit(1);
            // The handlers are put back right after stop(): wait until SIGINT is its own again.
            Eventually([] {
                struct sigaction now {};
                // A null new action changes nothing and only reads the current handler.
                sigaction(SIGINT, nullptr, &now);
                return now.sa_handler == SIG_DFL;
            });
            raise(SIGINT);
            std::exit(2);  // not reached
        },
        testing::KilledBySignal(SIGINT), "");
}

// SIGINT is set to SIG_IGN first, so restoring the handler that was found can be told from merely
// resetting to the default. SIGTERM is only read and must come back as it was.
TEST(StopSignals, TheHandlersFoundBeforeComeBack) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    struct sigaction before[2];
    sigaction(SIGINT, &ignore, &before[0]);
    sigaction(SIGTERM, nullptr, &before[1]);
    {
        Game game;
        StopSignalWatch watch(game.actions(), milliseconds(5));
        struct sigaction during {};
        sigaction(SIGINT, nullptr, &during);
        EXPECT_NE(during.sa_handler, SIG_IGN);
    }
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, SIG_IGN);
    sigaction(SIGTERM, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before[1].sa_handler);
    // Puts back the handler from before the test; otherwise SIGINT would stay ignored in whatever
    // runs later in this process.
    sigaction(SIGINT, &before[0], nullptr);
}

}  // namespace
