// Real keyboard and mouse input: xdotool sends it through the X server to a window of
// this test, and it must come out of the input module's queue and state queries.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/log.h"
#include "input/input.h"

namespace {

// ctest runs each case in its own process, at once: every process has its own log.
    inline const std::string kLogName = "input_keyboard_mouse_test." + std::to_string(getpid()) + ".log";
// Input from another process arrives asynchronously; this only bounds a broken run.
constexpr Uint32 kPatienceMs = 10000;

class KeyboardMouse : public testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!std::getenv("DISPLAY")) {
            skipReason_ = "no display (run under xvfb-run -a)";
            return;
        }
        if (std::system("command -v xdotool > /dev/null 2>&1") != 0) {
            skipReason_ = "xdotool is not installed";
            return;
        }
        // SDL drops a click that comes within a few milliseconds of a focus change; the
        // test focuses its window right before clicking.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            skipReason_ = std::string("no video: ") + SDL_GetError();
            return;
        }
        window_ = SDL_CreateWindow("input test", 0, 0, 320, 240, SDL_WINDOW_SHOWN);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) {
            skipReason_ = "no X11 window";
            return;
        }
        windowId_ = std::to_string(info.info.x11.window);
        log_ = new Log;
        log_->open(kLogName.c_str());
        started_ = InitInput(log_);
        if (!started_) return;
        // Pointer inside and keyboard focus on the window, so that X delivers both to it.
        focused_ = Xdotool("mousemove --window " + windowId_ + " 160 120") &&
                   Xdotool("windowfocus " + windowId_) && WaitUntil([] {
                       return SDL_GetMouseFocus() == window_ && SDL_GetKeyboardFocus() == window_;
                   });
    }
    static void TearDownTestSuite() {
        if (started_) ShutdownInput();
        delete log_;
        std::remove(kLogName.c_str());
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    void SetUp() override {
        if (!skipReason_.empty()) GTEST_SKIP() << skipReason_;
        ASSERT_TRUE(started_);
        ASSERT_TRUE(focused_) << "the test window did not get the keyboard focus";
        ClearEvents();
    }

    static bool Xdotool(const std::string& arguments) {
        return std::system(("xdotool " + arguments).c_str()) == 0;
    }
    // Pumps until the condition holds (false after kPatienceMs).
    static bool WaitUntil(const std::function<bool()>& condition) {
        const Uint32 start = SDL_GetTicks();
        while (!condition()) {
            if (SDL_GetTicks() - start > kPatienceMs) return false;
            SDL_Delay(2);
            UpdateInput();
        }
        return true;
    }
    // Takes events until one of the given type arrives; false when none does in time.
    static bool NextEventOfType(int32_t type, InputEvent& event) {
        return WaitUntil([&] {
            while (GetEvent(event))
                if (event.type == type) return true;
            return false;
        });
    }
    // Takes the next event of any type.
    static bool NextEvent(InputEvent& event) {
        return WaitUntil([&] { return GetEvent(event); });
    }

    static inline std::string skipReason_;
    static inline SDL_Window* window_ = nullptr;
    static inline std::string windowId_;
    static inline Log* log_ = nullptr;
    static inline bool started_ = false;
    static inline bool focused_ = false;
};

TEST_F(KeyboardMouse, KeyPressesGiveEventsAndKeyState) {
    struct Case {
        const char* keysym;
        int32_t key;
    };
    const Case cases[] = {
        {"a", 0},          {"z", 25},          {"1", 26},        {"0", 35},
        {"Return", 36},    {"Escape", 37},     {"space", 40},    {"backslash", 45},
        {"semicolon", 46}, {"F1", 53},         {"F12", 64},      {"Up", 77},
        {"KP_Enter", 83},  {"Control_L", 100}, {"Shift_L", 101}, {"Alt_L", 102},
        {"Menu", -1},  // the application key has no engine code
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keysym);
        ASSERT_TRUE(Xdotool(std::string("keydown ") + c.keysym));
        InputEvent down;
        ASSERT_TRUE(NextEventOfType(KEY_DOWN_EVENT, down));
        EXPECT_EQ(down.values[0], c.key);
        if (c.key >= 0) {
            EXPECT_TRUE(IsKeyDown(c.key));
        }
        EXPECT_FALSE(IsKeyDown(-1));
        EXPECT_FALSE(IsKeyDown(kNumKeys));
        for (int32_t other : {0, 37, 101})
            if (other != c.key) {
                EXPECT_FALSE(IsKeyDown(other)) << other;
            }

        ASSERT_TRUE(Xdotool(std::string("keyup ") + c.keysym));
        InputEvent up;
        // Auto-repeat may add key-down events of the same key before the release.
        ASSERT_TRUE(NextEventOfType(KEY_UP_EVENT, up));
        EXPECT_EQ(up.values[0], c.key);
        if (c.key >= 0) {
            EXPECT_FALSE(IsKeyDown(c.key));
        }
    }
}

TEST_F(KeyboardMouse, KeyStateChangesOnlyWhenEventsArePumped) {
    ASSERT_TRUE(Xdotool("keydown b"));
    // xdotool has returned, but nothing has been pumped yet.
    EXPECT_FALSE(IsKeyDown(1));
    EXPECT_TRUE(WaitUntil([] { return IsKeyDown(1) && AreEventsPending(); }));
    InputEvent event;
    ASSERT_TRUE(GetEvent(event));
    EXPECT_EQ(event.type, KEY_DOWN_EVENT);
    EXPECT_EQ(event.values[0], 1);
    ASSERT_TRUE(Xdotool("keyup b"));
    EXPECT_TRUE(WaitUntil([] { return !IsKeyDown(1); }));
    ClearEvents();
    EXPECT_FALSE(AreEventsPending());
}

TEST_F(KeyboardMouse, MouseButtonsGiveEventsAndButtonState) {
    struct Case {
        int xButton;
        int32_t button;
    };
    // X buttons 4 to 7 are the wheels; 8 and 9 the extra buttons.
    const Case cases[] = {{1, 0}, {2, 1}, {3, 2}, {8, 3}, {9, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xButton);
        ASSERT_TRUE(Xdotool("mousedown " + std::to_string(c.xButton)));
        InputEvent down;
        ASSERT_TRUE(NextEventOfType(MOUSE_BUTTON_DOWN_EVENT, down));
        EXPECT_EQ(down.values[0], c.button);
        for (int32_t b = 0; b < kNumMouseButtons; ++b)
            EXPECT_EQ(IsMouseButtonDown(b), b == c.button) << b;

        ASSERT_TRUE(Xdotool("mouseup " + std::to_string(c.xButton)));
        InputEvent up;
        ASSERT_TRUE(NextEventOfType(MOUSE_BUTTON_UP_EVENT, up));
        EXPECT_EQ(up.values[0], c.button);
        EXPECT_FALSE(IsMouseButtonDown(c.button));
    }
}

TEST_F(KeyboardMouse, WheelGivesItsAmounts) {
    struct Case {
        int xButton;
        int32_t dx, dy;
    };
    const Case cases[] = {{4, 0, 1}, {5, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xButton);
        ASSERT_TRUE(Xdotool("click " + std::to_string(c.xButton)));
        InputEvent wheel;
        ASSERT_TRUE(NextEventOfType(MOUSE_WHEEL_MOTION_EVENT, wheel));
        EXPECT_EQ(wheel.values[0], c.dx);
        EXPECT_EQ(wheel.values[1], c.dy);
    }
}

TEST_F(KeyboardMouse, MotionGivesRelativeMovesAndPosition) {
    struct Case {
        int x, y;
    };
    const Case path[] = {{10, 20}, {15, 23}, {5, 100}, {300, 7}};
    ASSERT_TRUE(Xdotool("mousemove --window " + windowId_ + " 160 120"));
    ASSERT_TRUE(WaitUntil([] { return GetMouseX() == 160 && GetMouseY() == 120; }));
    ClearEvents();
    int previousX = 160, previousY = 120;
    for (const Case& c : path) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ASSERT_TRUE(Xdotool("mousemove --window " + windowId_ + " " +
                            std::to_string(c.x) + " " + std::to_string(c.y)));
        InputEvent motion;
        ASSERT_TRUE(NextEventOfType(MOUSE_MOTION_EVENT, motion));
        EXPECT_EQ(motion.values[0], c.x - previousX);
        EXPECT_EQ(motion.values[1], c.y - previousY);
        EXPECT_EQ(GetMouseX(), c.x);
        EXPECT_EQ(GetMouseY(), c.y);
        previousX = c.x;
        previousY = c.y;
    }
    ASSERT_TRUE(Xdotool("mousemove --window " + windowId_ + " 160 120"));
    ASSERT_TRUE(WaitUntil([] { return GetMouseX() == 160; }));
}

TEST_F(KeyboardMouse, QuitRequestWithAWindowOpen) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    ASSERT_EQ(SDL_PushEvent(&quit), 1);
    EXPECT_TRUE(AreEventsPending());
    InputEvent event;
    ASSERT_TRUE(GetEvent(event));
    EXPECT_EQ(event.type, APP_QUIT_EVENT);
    EXPECT_FALSE(GetEvent(event));
}

// Binds a key code the keyboard map leaves empty to a key symbol for as long as it lives.
// xdotool would otherwise bind one itself for a moment around the key press and unbind it
// at once, racing with the window that has yet to look the symbol up.
class SpareKey {
public:
    explicit SpareKey(KeySym symbol) : display_(XOpenDisplay(nullptr)) {
        if (!display_) return;
        int first = 0, last = 0, perCode = 0;
        XDisplayKeycodes(display_, &first, &last);
        KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(first), last - first + 1, &perCode);
        for (int code = last; code >= first && !code_; --code) {
            bool empty = true;
            for (int i = 0; i < perCode; ++i) empty = empty && map[(code - first) * perCode + i] == NoSymbol;
            if (empty) code_ = code;
        }
        XFree(map);
        if (!code_) return;
        KeySym symbols[2] = {symbol, symbol};
        XChangeKeyboardMapping(display_, code_, 2, symbols, 1);
        XSync(display_, False);
    }
    ~SpareKey() {
        if (!display_) return;
        if (code_) {
            KeySym none[2] = {NoSymbol, NoSymbol};
            XChangeKeyboardMapping(display_, code_, 2, none, 1);
            XSync(display_, False);
        }
        XCloseDisplay(display_);
    }
    SpareKey(const SpareKey&) = delete;
    SpareKey& operator=(const SpareKey&) = delete;
    bool bound() const { return code_ != 0; }

private:
    Display* display_;
    int code_ = 0;
};

// Takes events until one of the given type and key arrives, keeping every event taken.
bool CollectUntil(int32_t type, int32_t key, std::vector<InputEvent>& taken) {
    const Uint32 start = SDL_GetTicks();
    while (SDL_GetTicks() - start <= kPatienceMs) {
        InputEvent event;
        while (GetEvent(event)) {
            taken.push_back(event);
            if (event.type == type && event.values[0] == key) return true;
        }
        SDL_Delay(2);
    }
    return false;
}

std::string TextOf(const std::vector<InputEvent>& events) {
    std::string text;
    for (const InputEvent& e : events)
        if (e.type == TEXT_INPUT_EVENT) text += "[" + e.text + "]";
    return text;
}

TEST_F(KeyboardMouse, AHeldKeyRepeatsFlaggedAndItsReleaseIsNot) {
    constexpr int32_t kKeyX = 23;
    // Only the press comes from xdotool; every further key-down is the X server's own
    // repeat of the held key, which starts after its repeat delay.
    ASSERT_TRUE(Xdotool("keydown x"));
    std::vector<InputEvent> taken;
    ASSERT_TRUE(CollectUntil(KEY_DOWN_EVENT, kKeyX, taken));
    EXPECT_FALSE(taken.back().repeat) << "the press itself";
    int repeats = 0;
    const bool repeated = WaitUntil([&] {
        InputEvent event;
        while (GetEvent(event)) {
            taken.push_back(event);
            if (event.type == KEY_DOWN_EVENT && event.values[0] == kKeyX && event.repeat) ++repeats;
        }
        return repeats >= 3;
    });
    EXPECT_TRUE(IsKeyDown(kKeyX));
    ASSERT_TRUE(Xdotool("keyup x"));
    ASSERT_TRUE(CollectUntil(KEY_UP_EVENT, kKeyX, taken));
    ASSERT_TRUE(repeated) << "no key repeat came: is the X server's auto-repeat off (xset r on)?";
    EXPECT_FALSE(taken.back().repeat) << "the release";
    EXPECT_FALSE(IsKeyDown(kKeyX));
    int presses = 0;
    for (const InputEvent& e : taken) {
        if (e.type != KEY_DOWN_EVENT && e.type != KEY_UP_EVENT) continue;
        EXPECT_EQ(e.values[0], kKeyX);
        if (e.type == KEY_DOWN_EVENT && !e.repeat) ++presses;
        if (e.type == KEY_UP_EVENT) {
            EXPECT_EQ(&e, &taken.back()) << "a release before the end";
        }
    }
    EXPECT_EQ(presses, 1);
}

TEST_F(KeyboardMouse, TypedTextArrivesOnlyWhileTextInputIsActive) {
    // SDL starts text input with its video; the input module stops it.
    EXPECT_FALSE(IsTextInputActive());
    SpareKey eacute(XK_eacute);
    ASSERT_TRUE(eacute.bound()) << "no free key code for the test's non-ASCII character";
    struct Case {
        bool active;
        const char* typed;          // xdotool key names, the last one 'z'
        const char* text;           // the TEXT_INPUT_EVENT texts, each in brackets
        std::vector<int32_t> keys;  // the key codes pressed (the spare key has no scancode)
    };
    const Case cases[] = {
        {false, "a b z", "", {0, 1, 25}},
        {true, "H i z", "[H][i][z]", {101, 7, 8, 25}},  // xdotool holds shift for H
        {true, "eacute z", "[\xC3\xA9][z]", {25}},      // U+00E9 in UTF-8
        {false, "eacute z", "", {25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        if (c.active)
            StartTextInput();
        else
            StopTextInput();
        EXPECT_EQ(IsTextInputActive(), c.active);
        ASSERT_TRUE(Xdotool(std::string("key ") + c.typed));
        std::vector<InputEvent> taken;
        ASSERT_TRUE(CollectUntil(KEY_UP_EVENT, 25, taken));  // z released
        // The text of a key comes with its press, before its release.
        EXPECT_EQ(TextOf(taken), c.text);
        // Keys come as key events either way.
        std::vector<int32_t> pressed;
        for (const InputEvent& e : taken)
            if (e.type == KEY_DOWN_EVENT && !e.repeat) pressed.push_back(e.values[0]);
        EXPECT_EQ(pressed, c.keys);
    }
    StopTextInput();
}

TEST_F(KeyboardMouse, StoppingTextInputDropsTheTextNotTakenYet) {
    StartTextInput();
    ASSERT_TRUE(Xdotool("key q w z"));
    // Everything typed is queued, none of it taken, once z's release is there.
    ASSERT_TRUE(WaitUntil([] {
        UpdateInput();
        SDL_Event queued[64];
        const int count = SDL_PeepEvents(queued, 64, SDL_PEEKEVENT, SDL_KEYUP, SDL_KEYUP);
        for (int i = 0; i < count; ++i)
            if (queued[i].key.keysym.scancode == SDL_SCANCODE_Z) return true;
        return false;
    }));
    ASSERT_GT(SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT), 0);
    StopTextInput();
    std::vector<InputEvent> taken;
    ASSERT_TRUE(CollectUntil(KEY_UP_EVENT, 25, taken));
    EXPECT_EQ(TextOf(taken), "");
    // The keys themselves stay queued.
    std::vector<int32_t> pressed;
    for (const InputEvent& e : taken)
        if (e.type == KEY_DOWN_EVENT) pressed.push_back(e.values[0]);
    EXPECT_EQ(pressed, (std::vector<int32_t>{16, 22, 25}));
}

TEST_F(KeyboardMouse, CursorVisibilityReadsBackAsSet) {
    for (bool show : {true, false, false, true, false}) {
        ShowMouseCursor(show);
        EXPECT_EQ(IsMouseCursorVisible(), show);
        EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), show ? SDL_ENABLE : SDL_DISABLE);
    }
}

}  // namespace
