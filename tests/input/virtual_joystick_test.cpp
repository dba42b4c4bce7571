// Joysticks seen through SDL's virtual joysticks, attached before the input module starts.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <string>

#include <unistd.h>
#include <vector>

#include "core/log.h"
#include "input/input.h"

namespace {

// The shape a virtual device is attached with, which is also what the module must report for it.
struct PadShape {
    const char* name;
    int axes, buttons, hats;
};
// Joystick numbers 0 and 1.
constexpr PadShape kPads[] = {{"Orvane Test Pad A", 4, 6, 2}, {"Orvane Test Pad B", 1, 1, 0}};
// Sizes handles_ and bounds the loops over the pads, so it must match the number of entries in
// kPads.
constexpr int kNumPads = 2;

// Returns the device index of the new joystick, or a negative value on failure. The description is
// zeroed first, so its callbacks stay null and the device changes only through the
// SDL_JoystickSetVirtual calls.
int Attach(const char* name, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    // SDL refuses a description whose version it does not know.
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

// The suite shares one running module, its log and two virtual pads. A test moves a control
// through handles_, calls UpdateInput to pump the change in, then reads it back from the state
// queries and the event queue. SetUp clears the queue but does not reset the controls, so each
// test has to leave its buttons released and its axes and hats at rest for the next one in the
// same process.
class VirtualJoystick : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Virtual devices can be attached only while the joystick subsystem runs, so it is started
        // here ahead of InitInput. SDL counts the starts, and this one is given back in
        // TearDownTestSuite. Every early return leaves started_ false, which makes SetUp fail each
        // test.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
        // A device that comes and goes first, so that SDL's instance ids (1, 2) differ
        // from the joystick numbers (0, 1).
        const int gone = Attach("Detached Pad", 1, 1, 0);
        // The detached device has used up instance id 0, which SDL does not hand out again.
        if (gone < 0 || SDL_JoystickDetachVirtual(gone) != 0) return;
        for (const PadShape& pad : kPads)
            if (Attach(pad.name, pad.axes, pad.buttons, pad.hats) < 0) return;
        log_ = new Log;
        log_->open(kLogName.c_str());
        started_ = InitInput(log_);
        if (!started_) return;
        // Our own references to the devices, to move their controls.
        for (int i = 0; i < kNumPads; ++i) handles_[i] = SDL_JoystickOpen(i);
    }
    static void TearDownTestSuite() {
        // Entries are still null if the set-up stopped early.
        for (SDL_Joystick* handle : handles_)
            if (handle) SDL_JoystickClose(handle);
        if (started_) ShutdownInput();
        delete log_;
        std::remove(kLogName.c_str());
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        // Gives back the fixture's own start of the subsystem.
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void SetUp() override {
        ASSERT_TRUE(started_) << SDL_GetError();
        // A further device could shift the numbers 0 and 1 that the tests take for the pads.
        ASSERT_EQ(GetNumJoysticks(), kNumPads) << "other joysticks on this machine?";
        for (SDL_Joystick* handle : handles_) ASSERT_NE(handle, nullptr);
        ClearEvents();
    }

    // Applies a control change and takes the one event it causes.
    static InputEvent TakeEvent() {
        InputEvent event;
        // Gives the type a known value before the call, one that none of the tests expects.
        event.type = -1;
        // ASSERT_TRUE returns without a value, so it cannot be used in a function that returns an
        // event.
        EXPECT_TRUE(GetEvent(event));
        return event;
    }
    // If an event is there, the check takes it off the queue while reporting it.
    static void ExpectNoEvent() {
        InputEvent event;
        EXPECT_FALSE(GetEvent(event)) << "unexpected event of type " << event.type;
    }

    // ctest runs each case in its own process, at once: every process has its own log.
    static inline const std::string kLogName = "input_virtual_joystick_test." + std::to_string(getpid()) + ".log";
    static inline Log* log_ = nullptr;
    static inline bool started_ = false;
    static inline SDL_Joystick* handles_[kNumPads] = {};
};

TEST_F(VirtualJoystick, ListsEveryDeviceWithItsShape) {
    for (int joy = 0; joy < kNumPads; ++joy) {
        SCOPED_TRACE(joy);
        ASSERT_NE(GetJoystickName(joy), nullptr);
        EXPECT_STREQ(GetJoystickName(joy), kPads[joy].name);
        EXPECT_EQ(GetNumJoystickAxes(joy), kPads[joy].axes);
        EXPECT_EQ(GetNumJoystickButtons(joy), kPads[joy].buttons);
        EXPECT_EQ(GetNumJoystickHats(joy), kPads[joy].hats);
    }
    // kNumPads is the first number past the last pad.
    EXPECT_EQ(GetJoystickName(kNumPads), nullptr);
    EXPECT_EQ(GetNumJoystickAxes(kNumPads), 0);
    EXPECT_EQ(GetNumJoystickButtons(-1), 0);
    EXPECT_EQ(GetNumJoystickHats(kNumPads), 0);
}

TEST_F(VirtualJoystick, AxisReadsAsPercentAndEventsCarryTheRawValue) {
    struct Case {
        Sint16 raw;
        int32_t percent;
    };
    // The percentage is raw * 100 / 32768 cut towards zero: 328 gives 1.001 and so 1, 327 gives
    // 0.998 and so 0. As the raw range is not symmetric, -32768 reaches -100 while 32767 stops at
    // 99.
    const Case cases[] = {
        {32767, 99},   {-32768, -100}, {-32767, -99}, {32700, 99}, {16384, 50}, {-16384, -50},
        {328, 1},      {327, 0},       {-327, 0},     {-328, -1},  {1, 0},      {0, 0},
    };
    Sint16 previous = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(handles_[0], 1, c.raw), 0);
        UpdateInput();
        EXPECT_EQ(GetJoystickAxis(0, 1), c.percent);
        // Setting an axis to the value it already has causes no event, so one is expected only
        // after a change. The comparison starts from 0, where the axis rests.
        if (c.raw != previous) {
            InputEvent event = TakeEvent();
            EXPECT_EQ(event.type, JOY_AXIS_MOTION_EVENT);
            // This is the joystick number; SDL's own instance id for this pad is 1.
            EXPECT_EQ(event.values[0], 0);
            EXPECT_EQ(event.values[1], 1);
            EXPECT_EQ(event.values[2], c.raw);
        }
        ExpectNoEvent();
        previous = c.raw;
    }
    // Axis 0 was never moved, so a 0 here shows that the query does not mix up the axes. Numbers
    // without an axis read as 0 too.
    EXPECT_EQ(GetJoystickAxis(0, 0), 0);
    EXPECT_EQ(GetJoystickAxis(0, 99), 0);
    EXPECT_EQ(GetJoystickAxis(0, -1), 0);
}

TEST_F(VirtualJoystick, HatPositionsAndTheirEvents) {
    struct Case {
        Uint8 sdl;
        int32_t code;
    };
    // The centred case has to stay last. It puts the hat back at rest for later tests, and in
    // first place it would change nothing, so TakeEvent would find no event.
    const Case cases[] = {
        {SDL_HAT_UP, 5},        {SDL_HAT_RIGHT, 6},    {SDL_HAT_DOWN, 7},
        {SDL_HAT_LEFT, 8},      {SDL_HAT_RIGHTUP, 9},  {SDL_HAT_RIGHTDOWN, 10},
        {SDL_HAT_LEFTUP, 11},   {SDL_HAT_LEFTDOWN, 12}, {SDL_HAT_CENTERED, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.sdl));
        ASSERT_EQ(SDL_JoystickSetVirtualHat(handles_[0], 1, c.sdl), 0);
        UpdateInput();
        EXPECT_EQ(GetJoystickHat(0, 1), c.code);
        // Hat 0 is left alone throughout and must not follow hat 1.
        EXPECT_EQ(GetJoystickHat(0, 0), JOY_HAT_CENTERED);
        InputEvent event = TakeEvent();
        EXPECT_EQ(event.type, JOY_HAT_MOTION_EVENT);
        EXPECT_EQ(event.values[0], 0);
        EXPECT_EQ(event.values[1], 1);
        EXPECT_EQ(event.values[2], c.code);
        ExpectNoEvent();
    }
    EXPECT_EQ(GetJoystickHat(0, 99), JOY_HAT_CENTERED);
    EXPECT_EQ(GetJoystickHat(1, 0), JOY_HAT_CENTERED);  // a joystick without hats
}

TEST_F(VirtualJoystick, ButtonsOfEachJoystick) {
    struct Case {
        int joy, button;
    };
    // Covers the first, a middle and the last button of pad 0, and the single button of pad 1.
    const Case cases[] = {{0, 0}, {0, 3}, {0, 5}, {1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "joystick " << c.joy << " button " << c.button);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[c.joy], c.button, SDL_PRESSED), 0);
        UpdateInput();
        for (int other = 0; other < kPads[c.joy].buttons; ++other)
            EXPECT_EQ(IsJoystickButtonDown(c.joy, other), other == c.button) << other;
        // 1 - joy is the other pad. Pad 1 has one button, so for buttons 3 and 5 this also asks
        // for a button that does not exist there.
        EXPECT_FALSE(IsJoystickButtonDown(1 - c.joy, c.button));
        InputEvent down = TakeEvent();
        EXPECT_EQ(down.type, JOY_BUTTON_DOWN_EVENT);
        EXPECT_EQ(down.values[0], c.joy);
        EXPECT_EQ(down.values[1], c.button);

        ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[c.joy], c.button, SDL_RELEASED), 0);
        UpdateInput();
        EXPECT_FALSE(IsJoystickButtonDown(c.joy, c.button));
        InputEvent up = TakeEvent();
        EXPECT_EQ(up.type, JOY_BUTTON_UP_EVENT);
        EXPECT_EQ(up.values[0], c.joy);
        EXPECT_EQ(up.values[1], c.button);
        ExpectNoEvent();
    }
    EXPECT_FALSE(IsJoystickButtonDown(0, 99));
    EXPECT_FALSE(IsJoystickButtonDown(0, -1));
}

TEST_F(VirtualJoystick, EventsComeOutInOrderAndPendingDoesNotPump) {
    // The button is set before the axis, so the order checked below comes from SDL's update and
    // not from the order of these calls.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[1], 0, SDL_PRESSED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(handles_[1], 0, -20000), 0);
    EXPECT_FALSE(AreEventsPending());  // the new state has not been pumped in yet
    UpdateInput();
    EXPECT_TRUE(AreEventsPending());
    InputEvent first = TakeEvent();
    InputEvent second = TakeEvent();
    ExpectNoEvent();
    // SDL reports axes before buttons within one update.
    EXPECT_EQ(first.type, JOY_AXIS_MOTION_EVENT);
    EXPECT_EQ(first.values[0], 1);
    // The event keeps the raw value, where GetJoystickAxis would give a percentage.
    EXPECT_EQ(first.values[2], -20000);
    EXPECT_EQ(second.type, JOY_BUTTON_DOWN_EVENT);
    EXPECT_EQ(second.values[0], 1);

    // Puts both controls back at rest and, by doing so, queues fresh events for ClearEvents to
    // drop.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[1], 0, SDL_RELEASED), 0);
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(handles_[1], 0, 0), 0);
    UpdateInput();
    ClearEvents();
    EXPECT_FALSE(AreEventsPending());
    ExpectNoEvent();
    // Clearing drops the events but not the state: the axis already reads its new value.
    EXPECT_EQ(GetJoystickAxis(1, 0), 0);
}

TEST_F(VirtualJoystick, DevicesWithoutForceFeedback) {
    for (int joy = 0; joy < kNumPads; ++joy) {
        SCOPED_TRACE(joy);
        EXPECT_FALSE(IsJoystickHaptic(joy));
        // -1 is the answer for a force that could not be created, so the calls below with force 0
        // name a force that does not exist.
        EXPECT_EQ(CreateJoystickForce(joy, 50, 500), -1);
        EXPECT_EQ(CreateJoystickForce(joy, 100, -1), -1);
        EXPECT_FALSE(ApplyJoystickForce(joy, 0, 1));
        EXPECT_FALSE(StopJoystickForce(joy, 0));
        StopAllJoystickForces(joy);
        DestroyJoystickForce(joy, 0);
    }
}

TEST_F(VirtualJoystick, StartsWithoutLogging) {
    std::FILE* file = std::fopen(kLogName.c_str(), "rb");
    // The file has to exist, so that the end of file found below means an empty log.
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), EOF);
    std::fclose(file);
}

TEST_F(VirtualJoystick, ShutdownClosesEverythingAndARestartReopens) {
    ShutdownInput();
    EXPECT_EQ(GetNumJoysticks(), 0);
    EXPECT_EQ(GetNumJoystickAxes(0), 0);
    // Only the haptic subsystem is asked about, since the fixture's own start keeps the joystick
    // subsystem running.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_HAPTIC), 0u);
    EXPECT_FALSE(IsKeyDown(0));
    // Only this test's own references keep the devices open now.
    for (SDL_Joystick* handle : handles_) EXPECT_EQ(SDL_JoystickGetAttached(handle), SDL_TRUE);

    // The shared flag takes the result, so that later tests and TearDownTestSuite know whether the
    // module runs. The checks since the shutdown are EXPECTs, so a failed one cannot end the test
    // before this restart.
    started_ = InitInput(log_);
    ASSERT_TRUE(started_);
    EXPECT_EQ(GetNumJoysticks(), kNumPads);
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[1], 0, SDL_PRESSED), 0);
    UpdateInput();
    EXPECT_TRUE(IsJoystickButtonDown(1, 0));
    InputEvent event = TakeEvent();
    EXPECT_EQ(event.type, JOY_BUTTON_DOWN_EVENT);
    // The second pad has its old number again after the restart.
    EXPECT_EQ(event.values[0], 1);
    // Leaves the button released and the queue empty for any test that follows.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[1], 0, SDL_RELEASED), 0);
    UpdateInput();
    ClearEvents();
}

}  // namespace
