#include "graphics/video.h"
#include <cstring>
#include <string>
#include "graphics/logical_frame.h"
#include "graphics/render_target.h"
#include "graphics/renderer.h"
#include "graphics/x11_errors.h"

VideoState g_video;

namespace {

bool VideoDriverAskedFor() {
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    return asked && *asked;
}

// The display the environment names (X11 first), or "" when it names none.
std::string NamedDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = SDL_getenv(name);
        if (value && *value) return value;
    }
    return "";
}

}  // namespace

bool InitVideo(Log* log) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        LogMessage(log, Error) << "Failed initializing SDL: " << SDL_GetError();
        return false;
    }
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && std::strcmp(driver, "offscreen") == 0 && !VideoDriverAskedFor()) {
        // SDL falls back to drawing into memory when it reaches no display, and a game would
        // run unseen: without a display the start fails, and only someone who asks for that
        // driver gets it. A display that is named but did not answer is only reported, so
        // that a display busy for a moment does not stop a game.
        const std::string display = NamedDisplay();
        if (display.empty()) {
            LogMessage(log, Error) << "No display: SDL would use its 'offscreen' video driver "
                                      "(set SDL_VIDEODRIVER=offscreen to run without a display)";
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
            return false;
        }
        LogMessage(log, Warning) << "Could not reach the display '" << display
                                 << "': SDL uses its 'offscreen' video driver, and nothing is shown";
    }
    if (driver && std::strcmp(driver, "x11") == 0) InstallX11ErrorHandlers(log);
    SDL_ShowCursor(0);
    return true;
}

void ShutdownVideo() {
    // The render target and the logical frame die with the context; their OpenGL objects
    // are deleted while it is still there. (If SDL has already quit, so has the context.)
    const bool contextAlive = SDL_WasInit(SDL_INIT_VIDEO) && g_video.glContext;
    ReleaseRenderTarget(contextAlive);
    ReleaseLogicalFrame(contextAlive);
    // Nothing will show what is still batched, and the context may be gone already.
    g_renderer.close();
    // If SDL has already quit it has torn the window down with it: only forget the handles.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        g_video.glContext.release();
        g_video.window.release();
    }
    // The context before its window.
    g_video.glContext.reset();
    g_video.window.reset();
    g_video = VideoState();
    // Quitting a subsystem that is no longer running is a no-op in SDL. This closes the
    // display connection (a lost one ends the process here, with the log line).
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    ForgetX11ErrorLog();
}
