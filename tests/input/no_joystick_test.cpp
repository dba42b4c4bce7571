// The input module on a machine without joysticks: every joystick operation gives the
// answer of a missing device, and start-up logs nothing.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "core/log.h"
#include "input/input.h"

namespace {

// Starts the input module once and shares it with the tests through static members. The tests are
// skipped when a joystick is attached, since their expected answers hold only for an empty device
// list.
class NoJoystick : public testing::Test {
protected:
    static void SetUpTestSuite() {
        log_ = new Log;
        log_->open(kLogName.c_str());
        started_ = InitInput(log_);
    }
    static void TearDownTestSuite() {
        // The module was handed the log at start-up, so it is shut down before the log is deleted.
        if (started_) ShutdownInput();
        delete log_;
        std::remove(kLogName.c_str());
    }
    void SetUp() override {
        // A failure or a skip in SetUp keeps the test body from running.
        ASSERT_TRUE(started_);
        if (GetNumJoysticks() != 0) GTEST_SKIP() << "a joystick is attached to this machine";
    }

    // ctest runs each case in its own process, at once: every process has its own log.
    static inline const std::string kLogName = "input_no_joystick_test." + std::to_string(getpid()) + ".log";
    static inline Log* log_ = nullptr;
    static inline bool started_ = false;
};

TEST_F(NoJoystick, StartsWithoutLogging) {
    std::ifstream file(kLogName);
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_EQ(text.str(), "");
    // SDL_WasInit returns those of the requested subsystems that are running, so comparing with
    // the full mask demands both and not just one of them.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC),
              static_cast<Uint32>(SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC));
}

TEST_F(NoJoystick, EveryQueryAnswersForAMissingDevice) {
    // 0 is the number a first joystick would have; the negative and extreme values check that the
    // range test holds at both ends.
    for (int32_t joy : {0, 1, 7, -1, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(joy);
        EXPECT_EQ(GetJoystickName(joy), nullptr);
        EXPECT_EQ(GetNumJoystickButtons(joy), 0);
        EXPECT_EQ(GetNumJoystickAxes(joy), 0);
        EXPECT_EQ(GetNumJoystickHats(joy), 0);
        EXPECT_FALSE(IsJoystickButtonDown(joy, 0));
        EXPECT_EQ(GetJoystickAxis(joy, 0), 0);
        EXPECT_EQ(GetJoystickHat(joy, 0), JOY_HAT_CENTERED);
        EXPECT_FALSE(IsJoystickHaptic(joy));
        EXPECT_EQ(CreateJoystickForce(joy, 50, 500), -1);
        EXPECT_EQ(CreateJoystickForce(joy, 101, -1), -1);
        EXPECT_FALSE(ApplyJoystickForce(joy, 0, 1));
        EXPECT_FALSE(ApplyJoystickForce(joy, 0, -1));
        EXPECT_FALSE(StopJoystickForce(joy, 0));
        // These two calls return nothing to compare; they only have to come back without harm for
        // a missing device.
        StopAllJoystickForces(joy);
        DestroyJoystickForce(joy, 0);
    }
}

TEST_F(NoJoystick, QueueOfPushedEvents) {
    // The checks below count single events, so they need an empty queue to start from.
    ClearEvents();
    InputEvent event;
    EXPECT_FALSE(AreEventsPending());
    EXPECT_FALSE(GetEvent(event));

    // A quit request is one event of type 10 with no values.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_TRUE(AreEventsPending());
    ASSERT_TRUE(GetEvent(event));
    EXPECT_EQ(event.type, APP_QUIT_EVENT);
    EXPECT_EQ(event.type, 10);
    EXPECT_EQ(event.values[0], 0);
    EXPECT_EQ(event.values[1], 0);
    EXPECT_EQ(event.values[2], 0);
    EXPECT_FALSE(GetEvent(event));

    // Events without an engine form do not count as pending and are skipped.
    SDL_Event user{};
    user.type = SDL_USEREVENT;
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    EXPECT_FALSE(AreEventsPending());
    ASSERT_EQ(SDL_PushEvent(&user), 1);
    // A user event now stands ahead of the quit request, and one GetEvent call has to pass over it
    // to deliver the quit.
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    ASSERT_TRUE(GetEvent(event));
    EXPECT_EQ(event.type, APP_QUIT_EVENT);
    EXPECT_FALSE(GetEvent(event));

    // Trackball motion counts as pending but is never delivered.
    SDL_Event ball{};
    ball.type = SDL_JOYBALLMOTION;
    ASSERT_EQ(SDL_PushEvent(&ball), 1);
    EXPECT_TRUE(AreEventsPending());
    // GetEvent returns false and yet uses up the event, so nothing is pending afterwards. Code
    // that sees AreEventsPending return true must still check the result of GetEvent.
    EXPECT_FALSE(GetEvent(event));
    EXPECT_FALSE(AreEventsPending());
}

TEST_F(NoJoystick, ClearEventsEmptiesTheQueue) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Several events show that clearing does not stop after the first one.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(SDL_PushEvent(&quit), 1);
    ASSERT_TRUE(AreEventsPending());
    ClearEvents();
    EXPECT_FALSE(AreEventsPending());
    InputEvent event;
    EXPECT_FALSE(GetEvent(event));
}

TEST_F(NoJoystick, KeyAndMouseQueriesOutsideTheirRange) {
    UpdateInput();
    for (int32_t key : {-1, kNumKeys, 1000, INT32_MIN}) EXPECT_FALSE(IsKeyDown(key)) << key;
    // Buttons 31 and 32 lie at the edge of a 32-bit mask such as SDL's mouse state, where a shift
    // by 32 or more would be undefined.
    for (int32_t button : {-1, kNumMouseButtons, 31, 32, INT32_MAX})
        EXPECT_FALSE(IsMouseButtonDown(button)) << button;
}

}  // namespace
