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
#include "input/gamepad.h"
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
    constexpr Uint32 kInput = SDL_INIT_JOYSTICK | SDL_INIT_HAPTIC | SDL_INIT_GAMECONTROLLER;
    EXPECT_EQ(SDL_WasInit(kInput), kInput);
}

TEST_F(NoJoystick, EveryQueryAnswersForAMissingDevice) {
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
        StopAllJoystickForces(joy);
        DestroyJoystickForce(joy, 0);
        EXPECT_FALSE(IsGamepad(joy));
        EXPECT_EQ(GetGamepadName(joy), nullptr);
        EXPECT_FALSE(IsGamepadButtonDown(joy, GAMEPAD_BUTTON_A));
        EXPECT_EQ(GetGamepadAxis(joy, GAMEPAD_AXIS_LEFTX), 0);
    }
    // A mapping for a pad that is not there is taken all the same, for when it comes.
    const std::string mapping = "03000000fe1200000001000000000000,Absent Pad,a:b0,leftx:a0,";
    EXPECT_EQ(AddGamepadMappings(mapping.data(), mapping.size()), 1);
    EXPECT_FALSE(IsGamepad(0));
}

TEST_F(NoJoystick, TextInputStartsOffAndFollowsItsSwitch) {
    EXPECT_FALSE(IsTextInputActive());
    for (bool active : {true, true, false, true, false, false}) {
        if (active)
            StartTextInput();
        else
            StopTextInput();
        EXPECT_EQ(IsTextInputActive(), active);
    }
}

TEST_F(NoJoystick, QueueOfPushedEvents) {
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
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    ASSERT_TRUE(GetEvent(event));
    EXPECT_EQ(event.type, APP_QUIT_EVENT);
    EXPECT_FALSE(GetEvent(event));

    // Trackball motion counts as pending but is never delivered, and so does a button of a
    // gamepad that is not in the standard layout.
    SDL_Event ball{};
    ball.type = SDL_JOYBALLMOTION;
    SDL_Event paddle{};
    paddle.type = SDL_CONTROLLERBUTTONDOWN;
    paddle.cbutton.button = SDL_CONTROLLER_BUTTON_PADDLE1;
    for (const SDL_Event& undelivered : {ball, paddle}) {
        SDL_Event copy = undelivered;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
        EXPECT_TRUE(AreEventsPending());
        EXPECT_FALSE(GetEvent(event));
        EXPECT_FALSE(AreEventsPending());
    }

    // Text and gamepad events are pending input.
    StartTextInput();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    SDL_Event axis{};
    axis.type = SDL_CONTROLLERAXISMOTION;
    for (const SDL_Event& pending : {text, axis}) {
        SDL_Event copy = pending;
        ASSERT_EQ(SDL_PushEvent(&copy), 1);
        EXPECT_TRUE(AreEventsPending());
        EXPECT_TRUE(GetEvent(event));
        EXPECT_FALSE(AreEventsPending());
    }
    StopTextInput();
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
