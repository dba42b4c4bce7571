#include "graphics/x11_errors.h"
#include <X11/Xlib.h>
#include "core/emergency_exit.h"
#include "core/log.h"

namespace {

X11ErrorRecord g_errors;
Log* g_log = nullptr;

int RecordProtocolError(Display*, XErrorEvent* event) {
    ++g_errors.count;
    g_errors.lastErrorCode = event->error_code;
    g_errors.lastRequestCode = event->request_code;
    return 0;  // Xlib ignores the value; returning at all keeps the process going
}

// Must not return: Xlib would end the process through exit() and its handlers.
int EndOnLostDisplay(Display*) {
    LogMessage(g_log, Error) << "Lost the connection to the display";
    EndProcessNow(0);
}

}  // namespace

void InstallX11ErrorHandlers(Log* log) {
    g_log = log;
    XSetErrorHandler(RecordProtocolError);
    XSetIOErrorHandler(EndOnLostDisplay);
}

void ForgetX11ErrorLog() { g_log = nullptr; }

X11ErrorRecord RecordedX11Errors() { return g_errors; }
