#include "driver/error_screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "geometry/rect.h"
#include "graphics/draw.h"
#include "graphics/drawing_state.h"
#include "graphics/font.h"
#include "graphics/frame.h"
#include "graphics/logical_frame.h"
#include "graphics/text_draw.h"
#include "graphics/text_layout.h"
#include "graphics/video.h"
#include "input/input.h"

namespace {

constexpr int32_t kFontSize = 16;
constexpr int32_t kMargin = 16;
constexpr uint32_t kBackground = 0x1C1F26FFu;
constexpr uint32_t kTitleColor = 0xFF7070FFu;
constexpr uint32_t kTextColor = 0xE8E8E8FFu;
constexpr uint32_t kHintColor = 0x9098A8FFu;
constexpr const char* kTitle = "The game ended with an error";
constexpr const char* kHint = "Press a key or a mouse button to close";
constexpr Uint32 kRedrawMs = 50;

int64_t WidthOf(Font& font, const std::string& text) { return MeasureText(font, text.data(), text.size()).width; }

// Splits text into lines no wider than width: at the last space that fits, else at the last
// character that fits (never inside a UTF-8 sequence).
std::vector<std::string> Wrapped(Font& font, const std::string& text, int64_t width) {
    std::vector<std::string> lines;
    std::string rest = text;
    while (WidthOf(font, rest) > width) {
        size_t fits = 0;
        for (size_t end = 1; end <= rest.size(); ++end) {
            if (end < rest.size() && (uint8_t(rest[end]) & 0xC0) == 0x80) continue;
            if (WidthOf(font, rest.substr(0, end)) > width) break;
            fits = end;
        }
        if (fits == 0) fits = 1;  // not even one character fits: show it anyway
        const size_t space = rest.rfind(' ', fits);
        const size_t cut = space != std::string::npos && space > 0 && fits < rest.size() ? space : fits;
        lines.push_back(rest.substr(0, cut));
        rest = rest.substr(cut < rest.size() && rest[cut] == ' ' ? cut + 1 : cut);
    }
    lines.push_back(rest);
    return lines;
}

void DrawScreen(Font& font, const std::vector<std::string>& lines) {
    const int32_t width = GetFrameWidth(), height = GetFrameHeight();
    DrawRect(Rect{0, 0, width - 1, height - 1}, kBackground, kBackground, kBackground, kBackground);
    const int32_t skip = font.getLineSkip();
    int32_t y = kMargin;
    DrawText(font, kTitle, std::char_traits<char>::length(kTitle), kMargin, y, kTitleColor);
    y += skip * 2;
    const int32_t lastLine = height - kMargin - skip * 2;  // room for the hint below
    for (const std::string& line : lines) {
        if (y > lastLine) break;
        DrawText(font, line.data(), line.size(), kMargin, y, kTextColor);
        y += skip;
    }
    DrawText(font, kHint, std::char_traits<char>::length(kHint), kMargin, height - kMargin - skip, kHintColor);
    ShowFrame();
}

// Keys held when the screen came up (the player may have been holding one when the game
// failed): their repeated key-down events do not close it, a new press once released does.
class HeldKeys {
public:
    HeldKeys() {
        UpdateInput();
        for (int32_t key = 0; key < kNumKeys; ++key) held_[key] = IsKeyDown(key);
    }
    // Whether the event ends the screen.
    bool dismisses(const InputEvent& event) {
        const int32_t key = event.values[0];
        const bool known = key >= 0 && key < kNumKeys;
        if (event.type == KEY_UP_EVENT && known) held_[key] = false;
        if (event.type == KEY_DOWN_EVENT) return !(known && held_[key]);
        return event.type == MOUSE_BUTTON_DOWN_EVENT || event.type == APP_QUIT_EVENT;
    }

private:
    bool held_[kNumKeys] = {};
};

}  // namespace

void ShowErrorScreen(const std::vector<std::string>& errors) {
    if (!IsVideoStateValid()) return;
    Ref<Font> font = DefaultFont(kFontSize);
    if (!font) return;
    // Whatever the game left behind (a render target, a transform, a blend mode, a scissor
    // box) goes; a frame size it set stays, so the screen is laid out in frame pixels.
    ResetDrawingState();
    std::vector<std::string> lines;
    const int64_t width = std::max<int64_t>(GetFrameWidth() - 2 * kMargin, 1);
    for (const std::string& error : errors)
        for (std::string& line : Wrapped(*font, error, width)) lines.push_back(std::move(line));
    // Presses from before the screen came up do not close it; a quit request already waiting
    // does.
    InputEvent event;
    while (GetEvent(event))
        if (event.type == APP_QUIT_EVENT) return;
    HeldKeys keys;
    for (;;) {
        // Drawn again and again: a window that was covered or resized shows it all the same.
        DrawScreen(*font, lines);
        while (GetEvent(event))
            if (keys.dismisses(event)) return;
        SDL_Delay(kRedrawMs);
    }
}
