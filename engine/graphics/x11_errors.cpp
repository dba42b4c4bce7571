#include "graphics/x11_errors.h"
#include <X11/Xlib.h>

namespace {

X11ErrorRecord g_errors;

int RecordProtocolError(Display*, XErrorEvent* event) {
    ++g_errors.count;
    g_errors.lastErrorCode = event->error_code;
    g_errors.lastRequestCode = event->request_code;
    return 0;  // Xlib ignores the value; returning at all keeps the process going
}

}  // namespace

void InstallX11ErrorHandlers() { XSetErrorHandler(RecordProtocolError); }

X11ErrorRecord RecordedX11Errors() { return g_errors; }
