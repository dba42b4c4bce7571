#pragma once
#include <cstdint>
#include <utility>
#include <vector>
#include "graphics/canvas.h"
#include "graphics/video.h"

// Opens the one window ("Orvane 2.0", centred) with its OpenGL context and the fixed 2-D
// state: pixel projection with y down, a 0.375 pixel offset, opaque black clear colour,
// whole-window scissor, alpha blending, no depth test; the renderer starts on the new
// context. Callers have checked the size and that no window is open. False, with nothing
// stored, when SDL cannot make the window.
bool OpenVideoWindow(int32_t width, int32_t height, bool fullscreen);

// Hands the canvas's pixels to the window as its icon (SDL keeps its own copy). A canvas
// larger than 256 x 256 is first shrunk to fit, keeping its aspect (canvas_shrink.h).
void SetVideoWindowIcon(Canvas* canvas);

// The virtual path of the icon OpenWindow gives a new window.
inline constexpr const char* kWindowIconPath = "/common/system/window_icon.png";
// Sets the icon from kWindowIconPath; a missing or undecodable file is ignored.
void LoadDefaultWindowIcon();

struct VideoMode {
    int32_t width;
    int32_t height;
};
// Each distinct size of display 0 in a 32-bit format of 8 bits per channel, SDL's order.
std::vector<VideoMode> GetVideoModes();

// Window title and fullscreen flag; need an open window.
const char* GetVideoWindowTitle();
void SetVideoWindowTitle(const char* title);
bool IsVideoWindowFullscreen();
void SetVideoWindowFullscreen(bool fullscreen);

// Whether ShowFrame waits for the display's vertical refresh (swap interval 1, or 0). Set
// answers whether the driver accepted it; Get what the driver reports. Need an open window.
bool SetVideoVSync(bool on);
bool GetVideoVSync();
