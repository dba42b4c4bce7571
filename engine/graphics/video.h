#pragma once
#include <cstdint>
#include <SDL.h>
#include "core/log.h"

// The one window, its OpenGL context and the facts drawing needs about them.
// The state is valid while window is not null.
struct VideoState {
    SDL_Window* window = nullptr;
    SDL_GLContext glContext = nullptr;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    int32_t maxTextureSize = 0;
};

extern VideoState g_video;

inline bool IsVideoStateValid() { return g_video.window != nullptr; }

// Starts SDL's video subsystem (logging a failure) and registers SDL_Quit at exit. On X11,
// protocol errors are recorded from then on instead of ending the process (x11_errors.h).
bool InitVideo(Log* log);
// Closes the window and stops SDL video; harmless when SDL has already quit.
void ShutdownVideo();
