#pragma once
#include <cstdint>

// The size of the frame the game draws. Without one of its own (the default) the game draws
// into the window's back buffer, in window pixels. With one (SetFrameSize), it draws into an
// offscreen frame of that size, which ShowFrame shows scaled by the largest whole factor that
// fits the window (at least 1: a frame larger than the window shows its middle), centred,
// with black bars around it, each frame pixel a square of window pixels (nearest, no
// smoothing). Mouse positions are then reported in frame pixels (core/pointer_mapping.h).
// All of these need an open window.

// Where a frame of frameWidth x frameHeight is shown in a window of windowWidth x
// windowHeight: its top-left corner in window pixels (y downward) and the whole factor.
struct FrameLayout {
    int32_t x, y, scale;
};
FrameLayout LetterboxLayout(int32_t frameWidth, int32_t frameHeight, int32_t windowWidth,
                            int32_t windowHeight);

enum class FrameSizeStatus {
    Ok,
    NotSupported,  // the context has no framebuffer objects
    TooLarge,      // more than OpenGL can hold, or it refused the buffer
};
// A frame of width x height (both at least 1), cleared to opaque black; 0 x 0 goes back to
// window pixels. Another size makes a new frame; the same size keeps the frame as it is. A
// render target stays set. The scissor box becomes the whole new frame.
FrameSizeStatus SetFrameSize(int32_t width, int32_t height);
bool HasLogicalFrame();
// The size of the frame being drawn: the logical size, or the window's without one.
int32_t GetFrameWidth();
int32_t GetFrameHeight();
// The offscreen frame's framebuffer (0 without one: the window's).
uint32_t LogicalFrameBuffer();

// Copies the offscreen frame into the window's back buffer, scaled and centred on black, and
// maps the pointer to it (the window's size is read now: fullscreen may have changed it).
void PresentLogicalFrame();

// The window is going: the frame goes too (its OpenGL objects are deleted only when the
// context is still there).
void ReleaseLogicalFrame(bool contextAlive);
