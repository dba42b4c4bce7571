// Gamepads whose mappings come from the environment (SDL_GAMECONTROLLERCONFIG), as a player
// or a launcher sets it for a pad SDL does not know: they are gamepads from the start, with
// no mapping added by the game.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "core/log.h"
#include "input/gamepad.h"
#include "input/input.h"

namespace {

// Joystick numbers: two pads the environment maps, one it does not.
constexpr int kFirst = 0, kSecond = 1, kUnmapped = 2, kNumPads = 3;

// A USB-like vendor and product id, so that the GUID is looked up as a real pad's would be.
int Attach(const char* name, Uint16 product) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.vendor_id = 0x1209;
    desc.product_id = product;
    desc.name = name;
    return SDL_JoystickAttachVirtualEx(&desc);
}

std::string GuidOf(int deviceIndex) {
    char text[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(deviceIndex), text, sizeof text);
    return text;
}

class GamepadFromEnvironment : public testing::Test {
protected:
    static bool AttachAll() {
        return Attach("Orvane Raw Pad One", 0x0011) >= 0 && Attach("Orvane Raw Pad Two", 0x0012) >= 0 &&
               Attach("Orvane Raw Pad Three", 0x0013) >= 0;
    }
    static void SetUpTestSuite() {
        // SDL reads the variable when its joystick subsystem starts. The GUIDs to put in it
        // are those of the devices, which come out the same each time they are attached.
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0 || !AttachAll()) return;
        const std::string first = GuidOf(kFirst), second = GuidOf(kSecond);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        // Two lines, as the variable may hold several; the pads' buttons in different orders.
        const std::string config = first + ",Configured One,a:b0,b:b1,x:b2,y:b3,leftx:a0,lefty:a1,\n" +
                                   second + ",Configured Two,a:b3,b:b2,x:b1,y:b0,leftx:a1,lefty:a0,";
        setenv("SDL_GAMECONTROLLERCONFIG", config.c_str(), 1);
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0 || SDL_NumJoysticks() != 0 || !AttachAll()) return;
        if (GuidOf(kFirst) != first || GuidOf(kSecond) != second) return;
        log_ = new Log;
        log_->open(kLogName.c_str());
        started_ = InitInput(log_);
        if (!started_) return;
        for (int i = 0; i < kNumPads; ++i) handles_[i] = SDL_JoystickOpen(i);
    }
    static void TearDownTestSuite() {
        for (SDL_Joystick* handle : handles_)
            if (handle) SDL_JoystickClose(handle);
        if (started_) ShutdownInput();
        delete log_;
        std::remove(kLogName.c_str());
        while (SDL_NumJoysticks() > 0) SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        unsetenv("SDL_GAMECONTROLLERCONFIG");
    }
    void SetUp() override {
        ASSERT_TRUE(started_) << SDL_GetError();
        ASSERT_EQ(GetNumJoysticks(), kNumPads) << "other joysticks on this machine?";
        for (SDL_Joystick* handle : handles_) ASSERT_NE(handle, nullptr);
        ClearEvents();
    }

    // ctest runs each case in its own process, at once: every process has its own log.
    static inline const std::string kLogName =
        "input_gamepad_config_test." + std::to_string(getpid()) + ".log";
    static inline Log* log_ = nullptr;
    static inline bool started_ = false;
    static inline SDL_Joystick* handles_[kNumPads] = {};
};

TEST_F(GamepadFromEnvironment, MappedPadsAreGamepadsFromTheStart) {
    const struct {
        int joy;
        const char* name;  // null: no gamepad
    } cases[] = {{kFirst, "Configured One"}, {kSecond, "Configured Two"}, {kUnmapped, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.joy);
        EXPECT_EQ(IsGamepad(c.joy), c.name != nullptr);
        if (c.name)
            EXPECT_STREQ(GetGamepadName(c.joy), c.name);
        else
            EXPECT_EQ(GetGamepadName(c.joy), nullptr);
    }
}

TEST_F(GamepadFromEnvironment, EachPadFollowsItsOwnLine) {
    const struct {
        int joy, raw;
        int32_t button;
    } cases[] = {
        {kFirst, 0, GAMEPAD_BUTTON_A},  {kFirst, 3, GAMEPAD_BUTTON_Y},
        {kSecond, 3, GAMEPAD_BUTTON_A}, {kSecond, 0, GAMEPAD_BUTTON_Y},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "joy " << c.joy << ", raw button " << c.raw);
        ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[c.joy], c.raw, SDL_PRESSED), 0);
        UpdateInput();
        for (int32_t button = GAMEPAD_BUTTON_A; button <= GAMEPAD_BUTTON_Y; ++button)
            EXPECT_EQ(IsGamepadButtonDown(c.joy, button), button == c.button) << button;
        ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[c.joy], c.raw, SDL_RELEASED), 0);
        UpdateInput();
        EXPECT_FALSE(IsGamepadButtonDown(c.joy, c.button));
    }
    // The second pad's sticks are swapped: its raw axis 1 is the left stick's x.
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(handles_[kSecond], 1, 32767), 0);
    UpdateInput();
    EXPECT_EQ(GetGamepadAxis(kSecond, GAMEPAD_AXIS_LEFTX), 100);
    EXPECT_EQ(GetGamepadAxis(kSecond, GAMEPAD_AXIS_LEFTY), 0);
    // The unmapped pad answers as a missing one, while its raw button works.
    ASSERT_EQ(SDL_JoystickSetVirtualButton(handles_[kUnmapped], 0, SDL_PRESSED), 0);
    UpdateInput();
    EXPECT_TRUE(IsJoystickButtonDown(kUnmapped, 0));
    EXPECT_FALSE(IsGamepadButtonDown(kUnmapped, GAMEPAD_BUTTON_A));
}

}  // namespace
