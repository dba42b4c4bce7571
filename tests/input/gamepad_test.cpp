// Gamepads seen through SDL's virtual joysticks: one SDL knows the layout of from the start,
// one that becomes a gamepad when the test adds a mapping for it, and a plain joystick.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/log.h"
#include "input/gamepad.h"
#include "input/input.h"

namespace {

// Joystick numbers.
constexpr int kMapped = 0;   // a gamepad once the test maps it
constexpr int kPlain = 1;    // never a gamepad
constexpr int kBuiltIn = 2;  // a gamepad from the start
constexpr int kNumPads = 3;
constexpr int kMappedButtons = 11, kMappedAxes = 6;
// Only against a broken run: what must happen is waited for this long at most.
constexpr Uint32 kPatienceMs = 10000;

// Virtual devices with a vendor and product id, so that their GUIDs are those of USB pads
// and mappings for them are looked up as for real ones.
int Attach(const char* name, SDL_JoystickType type, Uint16 product, int axes, int buttons, int hats) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = static_cast<Uint16>(type);
    desc.naxes = static_cast<Uint16>(axes);
    desc.nbuttons = static_cast<Uint16>(buttons);
    desc.nhats = static_cast<Uint16>(hats);
    desc.vendor_id = product ? 0x1209 : 0;
    desc.product_id = product;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

std::string GuidOf(int deviceIndex) {
    char text[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), text, sizeof text);
    return text;
}

// The mapped pad's layout: raw buttons in reverse order, so that a mix-up of raw and
// gamepad numbers shows; the d-pad on the hat.
std::string MappingFor(const std::string& guid, const std::string& name) {
    return guid + "," + name +
           ",a:b10,b:b9,x:b8,y:b7,back:b6,guide:b5,start:b4,leftstick:b3,rightstick:b2,"
           "leftshoulder:b1,rightshoulder:b0,dpup:h0.1,dpright:h0.2,dpdown:h0.4,dpleft:h0.8,"
           "leftx:a0,lefty:a1,rightx:a2,righty:a3,lefttrigger:a4,righttrigger:a5,";
}

std::vector<InputEvent> TakeEvents() {
    std::vector<InputEvent> events;
    InputEvent event;
    while (GetEvent(event)) events.push_back(event);
    return events;
}

std::vector<InputEvent> OfType(const std::vector<InputEvent>& events, int32_t type) {
    std::vector<InputEvent> found;
    for (const InputEvent& e : events)
        if (e.type == type) found.push_back(e);
    return found;
}

class Gamepad : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) return;
        if (Attach("Orvane Odd Pad", SDL_JOYSTICK_TYPE_UNKNOWN, 0x0001, kMappedAxes,
                   kMappedButtons, 1) < 0 ||
            Attach("Orvane Wheel", SDL_JOYSTICK_TYPE_UNKNOWN, 0, 2, 3, 0) < 0 ||
            Attach("Orvane Controller", SDL_JOYSTICK_TYPE_GAMECONTROLLER, 0x0002, 6, 15, 0) < 0)
            return;
        log_ = new Log;
        log_->open(kLogName.c_str());
        started_ = InitInput(log_);
        if (!started_) return;
        for (int i = 0; i < kNumPads; ++i) handles_[i] = SDL_JoystickOpen(i);
        // Triggers at rest: a virtual axis starts in the middle.
        if (handles_[kMapped])
            for (int trigger : {4, 5}) SDL_JoystickSetVirtualAxis(handles_[kMapped], trigger, -32768);
        mapping_ = MappingFor(GuidOf(kMapped), "Orvane Mapped Pad");
    }
    static void TearDownTestSuite() {
        for (SDL_Joystick* handle : handles_)
            if (handle) SDL_JoystickClose(handle);
        if (started_) ShutdownInput();
        delete log_;
        std::remove(kLogName.c_str());
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
    void SetUp() override {
        ASSERT_TRUE(started_) << SDL_GetError();
        ASSERT_EQ(GetNumJoysticks(), kNumPads) << "other joysticks on this machine?";
        for (SDL_Joystick* handle : handles_) ASSERT_NE(handle, nullptr);
        ClearEvents();
    }

    static void MapThePad() {
        ASSERT_EQ(AddGamepadMappings(mapping_.data(), mapping_.size()), 1);
        ASSERT_TRUE(IsGamepad(kMapped));
        UpdateInput();
        ClearEvents();
    }
    // Moves the controls of a pad and takes the events that causes.
    static std::vector<InputEvent> Apply(const std::function<void()>& change) {
        change();
        UpdateInput();
        return TakeEvents();
    }

    // ctest runs each case in its own process, at once: every process has its own log.
    static inline const std::string kLogName = "input_gamepad_test." + std::to_string(getpid()) + ".log";
    static inline Log* log_ = nullptr;
    static inline bool started_ = false;
    static inline SDL_Joystick* handles_[kNumPads] = {};
    static inline std::string mapping_;
};

TEST_F(Gamepad, OnlyJoysticksWithAMappingAreGamepads) {
    EXPECT_FALSE(IsGamepad(kMapped));
    EXPECT_FALSE(IsGamepad(kPlain));
    EXPECT_TRUE(IsGamepad(kBuiltIn));
    EXPECT_STREQ(GetGamepadName(kBuiltIn), "Orvane Controller");
    EXPECT_EQ(GetGamepadName(kMapped), nullptr);
    MapThePad();
    EXPECT_STREQ(GetGamepadName(kMapped), "Orvane Mapped Pad");
    EXPECT_FALSE(IsGamepad(kPlain));
    // A gamepad stays the joystick it was, name and shape.
    EXPECT_STREQ(GetJoystickName(kMapped), "Orvane Odd Pad");
    EXPECT_EQ(GetNumJoystickButtons(kMapped), kMappedButtons);
    EXPECT_EQ(GetNumJoystickAxes(kMapped), kMappedAxes);
    EXPECT_EQ(GetNumJoystickHats(kMapped), 1);
}

TEST_F(Gamepad, MissingDevicesAndCodesOutsideTheLayoutAnswerNothing) {
    MapThePad();
    for (int32_t joy : {kPlain, kNumPads, 7, -1, INT32_MIN}) {
        SCOPED_TRACE(joy);
        EXPECT_FALSE(IsGamepad(joy));
        EXPECT_EQ(GetGamepadName(joy), nullptr);
        EXPECT_FALSE(IsGamepadButtonDown(joy, GAMEPAD_BUTTON_A));
        EXPECT_EQ(GetGamepadAxis(joy, GAMEPAD_AXIS_LEFTX), 0);
    }
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(handles_[kMapped], 0, 32767), 0);
    for (int raw = 0; raw < kMappedButtons; ++raw)
        ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[kMapped], raw, SDL_PRESSED), 0);
    UpdateInput();
    EXPECT_EQ(GetGamepadAxis(kMapped, GAMEPAD_AXIS_LEFTX), 100);
    for (int32_t button : {-1, kNumGamepadButtons, 255, INT32_MAX})
        EXPECT_FALSE(IsGamepadButtonDown(kMapped, button)) << button;
    for (int32_t axis : {-1, kNumGamepadAxes, 99}) EXPECT_EQ(GetGamepadAxis(kMapped, axis), 0) << axis;
}

TEST_F(Gamepad, ButtonsFollowTheMappingWithEventsOfBothKinds) {
    MapThePad();
    struct Case {
        int raw;
        int32_t button;
    };
    const Case cases[] = {
        {10, GAMEPAD_BUTTON_A},          {9, GAMEPAD_BUTTON_B},         {8, GAMEPAD_BUTTON_X},
        {7, GAMEPAD_BUTTON_Y},           {6, GAMEPAD_BUTTON_BACK},      {5, GAMEPAD_BUTTON_GUIDE},
        {4, GAMEPAD_BUTTON_START},       {3, GAMEPAD_BUTTON_LEFTSTICK}, {2, GAMEPAD_BUTTON_RIGHTSTICK},
        {1, GAMEPAD_BUTTON_LEFTSHOULDER}, {0, GAMEPAD_BUTTON_RIGHTSHOULDER},
    };
    SDL_Joystick* pad = handles_[kMapped];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        std::vector<InputEvent> events =
            Apply([&] { ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, c.raw, SDL_PRESSED), 0); });
        for (int32_t other = 0; other < kNumGamepadButtons; ++other)
            EXPECT_EQ(IsGamepadButtonDown(kMapped, other), other == c.button) << other;
        EXPECT_TRUE(IsJoystickButtonDown(kMapped, c.raw));
        ASSERT_EQ(events.size(), 2u);
        const std::vector<InputEvent> down = OfType(events, GAMEPAD_BUTTON_DOWN_EVENT);
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].values[0], kMapped);
        EXPECT_EQ(down[0].values[1], c.button);
        const std::vector<InputEvent> raw = OfType(events, JOY_BUTTON_DOWN_EVENT);
        ASSERT_EQ(raw.size(), 1u);
        EXPECT_EQ(raw[0].values[1], c.raw);

        events = Apply([&] { ASSERT_EQ(SDL_JoystickSetVirtualButton(pad, c.raw, SDL_RELEASED), 0); });
        // SDL holds the guide button down for a while after a release (many pads send only
        // a short press of it).
        std::vector<InputEvent> up = OfType(events, GAMEPAD_BUTTON_UP_EVENT);
        const Uint32 start = SDL_GetTicks();
        while (up.empty() && SDL_GetTicks() - start < kPatienceMs) {
            SDL_Delay(5);
            for (const InputEvent& e : Apply([] {})) {
                events.push_back(e);
                if (e.type == GAMEPAD_BUTTON_UP_EVENT) up.push_back(e);
            }
        }
        EXPECT_FALSE(IsGamepadButtonDown(kMapped, c.button));
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].values[0], kMapped);
        EXPECT_EQ(up[0].values[1], c.button);
        EXPECT_EQ(OfType(events, JOY_BUTTON_UP_EVENT).size(), 1u);
    }
}

TEST_F(Gamepad, TheDpadComesFromTheHat) {
    MapThePad();
    struct Case {
        Uint8 hat;
        std::vector<int32_t> held;
    };
    const Case cases[] = {
        {SDL_HAT_UP, {GAMEPAD_BUTTON_DPAD_UP}},
        {SDL_HAT_RIGHTDOWN, {GAMEPAD_BUTTON_DPAD_DOWN, GAMEPAD_BUTTON_DPAD_RIGHT}},
        {SDL_HAT_DOWN, {GAMEPAD_BUTTON_DPAD_DOWN}},
        {SDL_HAT_LEFT, {GAMEPAD_BUTTON_DPAD_LEFT}},
        {SDL_HAT_CENTERED, {}},
    };
    auto holds = [](const std::vector<int32_t>& held, int32_t button) {
        return std::find(held.begin(), held.end(), button) != held.end();
    };
    std::vector<int32_t> before;
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.hat));
        const std::vector<InputEvent> events =
            Apply([&] { ASSERT_EQ(SDL_JoystickSetVirtualHat(handles_[kMapped], 0, c.hat), 0); });
        std::vector<int32_t> pressed, released;
        for (int32_t button = GAMEPAD_BUTTON_DPAD_UP; button <= GAMEPAD_BUTTON_DPAD_RIGHT; ++button) {
            EXPECT_EQ(IsGamepadButtonDown(kMapped, button), holds(c.held, button)) << button;
            if (holds(c.held, button) && !holds(before, button)) pressed.push_back(button);
            if (!holds(c.held, button) && holds(before, button)) released.push_back(button);
        }
        std::vector<int32_t> downEvents, upEvents;
        for (const InputEvent& e : OfType(events, GAMEPAD_BUTTON_DOWN_EVENT)) downEvents.push_back(e.values[1]);
        for (const InputEvent& e : OfType(events, GAMEPAD_BUTTON_UP_EVENT)) upEvents.push_back(e.values[1]);
        std::sort(downEvents.begin(), downEvents.end());
        std::sort(upEvents.begin(), upEvents.end());
        EXPECT_EQ(downEvents, pressed);
        EXPECT_EQ(upEvents, released);
        EXPECT_EQ(OfType(events, JOY_HAT_MOTION_EVENT).size(), 1u);
        before = c.held;
    }
}

TEST_F(Gamepad, SticksAndTriggersReadAsPercentages) {
    MapThePad();
    struct Case {
        Sint16 raw;
        int32_t stick, trigger;  // a trigger's raw axis runs from released to fully pressed
    };
    const Case cases[] = {
        {32767, 100, 100}, {-32768, -100, 0}, {16384, 50, 74}, {-16384, -50, 24},
        {328, 1, 50},      {-327, 0, 49},     {0, 0, 49},
    };
    SDL_Joystick* pad = handles_[kMapped];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::vector<InputEvent> events = Apply([&] {
            ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, 1, c.raw), 0);  // left stick, y
            ASSERT_EQ(SDL_JoystickSetVirtualAxis(pad, 5, c.raw), 0);  // right trigger
        });
        EXPECT_EQ(GetGamepadAxis(kMapped, GAMEPAD_AXIS_LEFTY), c.stick);
        EXPECT_EQ(GetGamepadAxis(kMapped, GAMEPAD_AXIS_TRIGGERRIGHT), c.trigger);
        EXPECT_EQ(GetGamepadAxis(kMapped, GAMEPAD_AXIS_LEFTX), 0);
        EXPECT_EQ(GetGamepadAxis(kMapped, GAMEPAD_AXIS_TRIGGERLEFT), 0);  // never moved: released
        // The raw axis keeps its own scale.
        EXPECT_EQ(GetJoystickAxis(kMapped, 1), static_cast<int32_t>(c.raw / 327.67f));
        for (const InputEvent& e : OfType(events, GAMEPAD_AXIS_MOTION_EVENT)) {
            EXPECT_EQ(e.values[0], kMapped);
            if (e.values[1] == GAMEPAD_AXIS_LEFTY) {
                EXPECT_EQ(e.values[2], c.stick);
            } else {
                EXPECT_EQ(e.values[1], GAMEPAD_AXIS_TRIGGERRIGHT);
                EXPECT_EQ(e.values[2], c.trigger);
            }
        }
        EXPECT_EQ(OfType(events, GAMEPAD_AXIS_MOTION_EVENT).size(), 2u);
        EXPECT_EQ(OfType(events, JOY_AXIS_MOTION_EVENT).size(), 2u);
    }
}

TEST_F(Gamepad, AGamepadKnownFromTheStartGivesEventsToo) {
    const std::vector<InputEvent> events = Apply([] {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[kBuiltIn], SDL_CONTROLLER_BUTTON_START,
                                               SDL_PRESSED),
                  0);
    });
    EXPECT_TRUE(IsGamepadButtonDown(kBuiltIn, GAMEPAD_BUTTON_START));
    const std::vector<InputEvent> down = OfType(events, GAMEPAD_BUTTON_DOWN_EVENT);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_EQ(down[0].values[0], kBuiltIn);
    EXPECT_EQ(down[0].values[1], GAMEPAD_BUTTON_START);
    // The plain joystick gives raw events only.
    const std::vector<InputEvent> plain =
        Apply([] { ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[kPlain], 0, SDL_PRESSED), 0); });
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].type, JOY_BUTTON_DOWN_EVENT);
    EXPECT_EQ(plain[0].values[0], kPlain);
}

TEST_F(Gamepad, MappingTextsThatAddNothing) {
    const std::string guid = GuidOf(kMapped);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank lines", "\n\r\n\n"},
        {"comments", "# " + mapping_ + "\n#another\n"},
        {"no GUID", "garbage"},
        {"no name", guid},
        {"nothing mapped", guid + ",Empty Pad"},
        {"another platform", MappingFor(guid, "Elsewhere") + "platform:Windows,"},
        {"cut by a zero byte", mapping_ + std::string(1, '\0') + "more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AddGamepadMappings(c.text.data(), c.text.size()), 0);
        EXPECT_FALSE(IsGamepad(kMapped));
    }
}

TEST_F(Gamepad, MappingTextsOfManyLines) {
    const std::string guid = GuidOf(kMapped);
    // SDL's database format: comments, a line per platform, Windows line ends.
    const std::string text = "# Game controller mappings\r\n" + MappingFor(guid, "For Windows") +
                             "platform:Windows,\r\n\r\n" + MappingFor(guid, "For Here") +
                             "platform:" + SDL_GetPlatform() + ",\r\n" +
                             MappingFor("03000000de2800000112000001000000", "Some Other Pad") + "\n";
    EXPECT_EQ(AddGamepadMappings(text.data(), text.size()), 2);
    ASSERT_TRUE(IsGamepad(kMapped));
    EXPECT_STREQ(GetGamepadName(kMapped), "For Here");
    // A mapping for a pad that has one already replaces it, and counts.
    const std::string again = MappingFor(guid, "Renamed");
    EXPECT_EQ(AddGamepadMappings(again.data(), again.size()), 1);
    EXPECT_STREQ(GetGamepadName(kMapped), "Renamed");
}

TEST_F(Gamepad, ARestartFindsTheGamepadsAgain) {
    MapThePad();
    ShutdownInput();
    started_ = false;
    EXPECT_FALSE(IsGamepad(kMapped));
    EXPECT_FALSE(IsGamepad(kBuiltIn));
    EXPECT_EQ(SDL_WasInit(SDL_INIT_GAMECONTROLLER), 0u);
    // Only the test's own hold keeps SDL's joysticks now.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), static_cast<Uint32>(SDL_INIT_JOYSTICK));
    started_ = InitInput(log_);
    ASSERT_TRUE(started_);
    // SDL keeps the mappings it was given.
    EXPECT_TRUE(IsGamepad(kMapped));
    EXPECT_TRUE(IsGamepad(kBuiltIn));
    const std::vector<InputEvent> events =
        Apply([] { ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[kMapped], 10, SDL_PRESSED), 0); });
    EXPECT_TRUE(IsGamepadButtonDown(kMapped, GAMEPAD_BUTTON_A));
    // Not counted: SDL 2.26 adds its game-controller event watcher each time that subsystem
    // starts and removes it only with the joystick subsystem, which this test keeps running
    // (in the engine the two stop together), so events come twice after this restart.
    EXPECT_FALSE(OfType(events, GAMEPAD_BUTTON_DOWN_EVENT).empty());
}

TEST_F(Gamepad, StartsWithoutLogging) {
    std::FILE* file = std::fopen(kLogName.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fgetc(file), EOF);
    std::fclose(file);
}

}  // namespace
