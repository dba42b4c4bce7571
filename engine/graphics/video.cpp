#include "graphics/video.h"
#include <cstdlib>
#include <cstring>
#include <string>
#include "graphics/renderer.h"
#include "graphics/x11_errors.h"

VideoState g_video;

bool InitVideo(Log* log) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        LogMessage(log, Error) << "Failed initializing SDL: " << SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "x11") == 0) InstallX11ErrorHandlers();
    SDL_ShowCursor(0);
    // Registered before the driver registers ShutdownVideo, so it runs after it.
    std::atexit(SDL_Quit);
    return true;
}

void ShutdownVideo() {
    // Nothing will show what is still batched, and the context may be gone already.
    g_renderer.close();
    // The input module's SDL_Quit may already have torn the window down with SDL.
    if (g_video.window && SDL_WasInit(SDL_INIT_VIDEO)) {
        if (g_video.glContext) SDL_GL_DeleteContext(g_video.glContext);
        SDL_DestroyWindow(g_video.window);
    }
    g_video = VideoState();
    // Quitting a subsystem that is no longer running is a no-op in SDL.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
