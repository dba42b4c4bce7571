#include "graphics/window.h"
#include <GL/gl.h>
#include "graphics/canvas_shrink.h"
#include "graphics/image_file.h"
#include "graphics/renderer.h"
#include "io/file.h"

namespace {

const char kWindowTitle[] = "Orvane 2.0";

// The fixed-function state every drawing function relies on, set once per window.
void SetInitialGlState(int32_t width, int32_t height) {
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Bottom and top are given as height and 0, which puts the origin in the top-left corner with
    // y growing downwards, one unit per pixel.
    glOrtho(0, width, height, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Integer vertices then land inside pixels rather than on their edges.
    glTranslatef(0.375f, 0.375f, 0.0f);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    // With the scissor test enabled, this rectangle limits clearing as well as drawing, so it
    // starts out covering the whole window.
    glScissor(0, 0, width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    GLint maxTextureSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    g_video.maxTextureSize = maxTextureSize;
}

// The packed 32-bit formats with 8 bits per channel that a mode may have to be listed.
const Uint32 kListedModeFormats[] = {
    SDL_PIXELFORMAT_RGB888, SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGBA8888,
    SDL_PIXELFORMAT_BGR888, SDL_PIXELFORMAT_ABGR8888, SDL_PIXELFORMAT_BGRA8888,
};

bool IsListedModeFormat(Uint32 format) {
    for (Uint32 listed : kListedModeFormats)
        if (format == listed) return true;
    return false;
}

}  // namespace

bool OpenVideoWindow(int32_t width, int32_t height, bool fullscreen) {
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | (fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
    WindowPtr window(SDL_CreateWindow(kWindowTitle, SDL_WINDOWPOS_CENTERED,
                                      SDL_WINDOWPOS_CENTERED, width, height, flags));
    if (!window) return false;
    g_video.window = std::move(window);
    g_video.windowWidth = width;
    g_video.windowHeight = height;
    g_video.glContext.reset(SDL_GL_CreateContext(g_video.window.get()));
    SetInitialGlState(width, height);
    g_renderer.open(width, height);
    return true;
}

void SetVideoWindowIcon(Canvas* canvas) {
    if (!g_video.window || !canvas) return;
    // X carries the icon in one request, which a large one overflows (2048 x 2048 does);
    // desktops show icons at 256 x 256 at most.
    constexpr int32_t kMaxIconSide = 256;
    const CanvasSize fit = FitWithin(canvas->getWidth(), canvas->getHeight(), kMaxIconSide);
    Ref<Canvas> icon = Ref<Canvas>::share(canvas);
    if (fit.width != canvas->getWidth() || fit.height != canvas->getHeight())
        icon = NewShrunkCanvas(*canvas, fit.width, fit.height);
    // Describes the icon's bytes R, G, B, A in place; SDL copies them into the icon.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormatFrom(
        icon->getPixels(), icon->getWidth(), icon->getHeight(), 32, icon->getWidth() * 4,
        SDL_PIXELFORMAT_RGBA32));
    if (!surface) return;
    SDL_SetWindowIcon(g_video.window.get(), surface.get());
}

void LoadDefaultWindowIcon() {
    Ref<File> file = OpenFile(kWindowIconPath, File::IN);
    if (!file) return;
    Ref<Canvas> icon = LoadImage(file.get());
    if (icon) SetVideoWindowIcon(icon.get());
}

std::vector<VideoMode> GetVideoModes() {
    std::vector<VideoMode> modes;
    // Only display 0 is asked. SDL returns a negative count on failure, which skips the loop and
    // gives an empty list.
    int count = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < count; ++i) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, i, &mode) != 0 || !IsListedModeFormat(mode.format)) continue;
        bool seen = false;
        // SDL lists a size once per refresh rate and format, so 1920 x 1080 at 60 and at 144 Hz
        // becomes one entry.
        for (const VideoMode& m : modes) seen = seen || (m.width == mode.w && m.height == mode.h);
        if (!seen) modes.push_back({mode.w, mode.h});
    }
    return modes;
}

const char* GetVideoWindowTitle() { return SDL_GetWindowTitle(g_video.window.get()); }

void SetVideoWindowTitle(const char* title) { SDL_SetWindowTitle(g_video.window.get(), title); }

bool IsVideoWindowFullscreen() {
    return (SDL_GetWindowFlags(g_video.window.get()) & SDL_WINDOW_FULLSCREEN) != 0;
}

void SetVideoWindowFullscreen(bool fullscreen) {
    g_renderer.flush();
    SDL_SetWindowFullscreen(g_video.window.get(), fullscreen ? SDL_WINDOW_FULLSCREEN : 0);
}

bool SetVideoVSync(bool on) { return SDL_GL_SetSwapInterval(on ? 1 : 0) == 0; }

bool GetVideoVSync() { return SDL_GL_GetSwapInterval() != 0; }
