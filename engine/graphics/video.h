#pragma once
#include <cstdint>
#include <SDL.h>
#include "core/log.h"
#include "graphics/sdl_handles.h"

// The one window, its OpenGL context and the facts drawing needs about them.
// The state is valid while window is not null.
struct VideoState {
    WindowPtr window;
    GlContextPtr glContext;  // after the window: a context goes first
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t maxTextureSize = 0;
};

extern VideoState g_video;

inline bool IsVideoStateValid() { return g_video.window != nullptr; }

// Starts SDL's video subsystem (logging a failure). On X11, protocol errors are recorded
// from then on instead of ending the process, and a lost display connection ends the engine
// at once (x11_errors.h). SDL itself is quit by the driver, once, after every subsystem has
// stopped.
bool InitVideo(Log* log);
// Closes the window (the GL context first) and stops SDL video, which closes the display
// connection; harmless when SDL has already quit.
void ShutdownVideo();
