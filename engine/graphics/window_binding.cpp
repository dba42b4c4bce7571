// Script functions of the window: video modes, opening it, its size, title, fullscreen
// flag, icon and vertical sync.
#include <dlfcn.h>
#include <link.h>
#include "graphics/graphics_binding.h"
#include "graphics/function_tables_binding.h"
#include "graphics/window.h"

namespace {

// At exit SDL unloads the libraries it loaded for the window (the GLX vendor library, the
// DRI driver, D-Bus) while memory they allocated is still referenced only from their own
// globals; once they are unmapped a leak checker reports that memory as leaked, in modules it
// can no longer name, so not even its suppressions apply. Keeping every library loaded by
// the time the window is open mapped until the process ends keeps that memory reachable.
void KeepLoadedLibrariesMapped() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && info->dlpi_name[0] == '/' &&
                !dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE))
                dlerror();  // frees the message of the failure
            return 0;
        },
        nullptr);
}

SQInteger getSupportedVideoModes(HSQUIRRELVM v) {
    std::vector<VideoMode> modes = GetVideoModes();
    sq_newarray(v, 0);
    for (const VideoMode& mode : modes) {
        sq_newtable(v);
        sq_pushstring(v, "width", -1);
        sq_pushinteger(v, mode.width);
        sq_newslot(v, -3, SQFalse);
        sq_pushstring(v, "height", -1);
        sq_pushinteger(v, mode.height);
        sq_newslot(v, -3, SQFalse);
        sq_arrayappend(v, -2);
    }
    return 1;
}

SQInteger openWindow(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(3);
    SQInteger width = args.integer(1, "width");
    SQInteger height = args.integer(2, "height");
    bool fullscreen = args.boolean(3, "fullscreen");
    args.check(!IsVideoStateValid(), "Window already open");
    args.check(width >= 1, "Invalid width");
    args.check(height >= 1, "Invalid height");
    if (args.failed()) return args.error();
    if (!OpenVideoWindow(width, height, fullscreen))
        return RaiseScriptError(v, "Could not open window");
    KeepLoadedLibrariesMapped();
    LoadDefaultWindowIcon();
    return 0;
}

SQInteger isWindowOpen(HSQUIRRELVM v) {
    sq_pushbool(v, IsVideoStateValid());
    return 1;
}

SQInteger getWindowWidth(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    sq_pushinteger(v, g_video.windowWidth);
    return 1;
}

SQInteger getWindowHeight(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    sq_pushinteger(v, g_video.windowHeight);
    return 1;
}

SQInteger isWindowFullscreen(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    sq_pushbool(v, IsVideoWindowFullscreen());
    return 1;
}

SQInteger setWindowFullscreen(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(1);
    bool fullscreen = args.boolean(1, "fullscreen");
    if (args.failed()) return args.error();
    SetVideoWindowFullscreen(fullscreen);
    return 0;
}

SQInteger getWindowTitle(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    sq_pushstring(v, GetVideoWindowTitle(), -1);
    return 1;
}

SQInteger setWindowTitle(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(1);
    const char* title = args.string(1, "title");
    if (args.failed()) return args.error();
    SetVideoWindowTitle(title);
    return 0;
}

SQInteger setWindowIcon(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(1);
    Canvas* icon = args.instance<Canvas>(1, "icon", kCanvasType);
    if (args.failed()) return args.error();
    SetVideoWindowIcon(icon);
    return 0;
}

SQInteger setVSync(HSQUIRRELVM v) {
    Args args(v);
    args.check(IsVideoStateValid(), kInvalidVideoState);
    args.exactCount(1);
    bool on = args.boolean(1, "on");
    if (args.failed()) return args.error();
    sq_pushbool(v, SetVideoVSync(on));
    return 1;
}

SQInteger getVSync(HSQUIRRELVM v) {
    Args args(v);
    if (!args.check(IsVideoStateValid(), kInvalidVideoState)) return args.error();
    sq_pushbool(v, GetVideoVSync());
    return 1;
}

}  // namespace

const FunctionEntry kVSyncFunctions[] = {
    {"SetVSync", setVSync},
    {"GetVSync", getVSync},
    {nullptr, nullptr}};

const FunctionEntry kWindowFunctions[] = {
    {"GetSupportedVideoModes", getSupportedVideoModes},
    {"OpenWindow", openWindow},
    {"IsWindowOpen", isWindowOpen},
    {"GetWindowWidth", getWindowWidth},
    {"GetWindowHeight", getWindowHeight},
    {"IsWindowFullscreen", isWindowFullscreen},
    {"SetWindowFullscreen", setWindowFullscreen},
    {"GetWindowTitle", getWindowTitle},
    {"SetWindowTitle", setWindowTitle},
    {"SetWindowIcon", setWindowIcon},
    {nullptr, nullptr}};
