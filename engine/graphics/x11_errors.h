#pragma once
class Log;

// How the engine meets the two kinds of Xlib error, once SDL's video subsystem is up on X11.
//
// Protocol errors: Xlib's default handler prints the error and ends the process; it does so
// for a request the server merely refused (a window icon larger than one request may carry
// gave BadLength), and from inside whatever Xlib call noticed, which can then hang in the
// exit handlers. The engine's handler records the error and lets the call fail instead. SDL
// saves and restores the handler around the requests it checks itself, so ours stays in
// place.
//
// A lost connection (the X server ended, the session closed, a remote display dropped):
// Xlib calls the I/O error handler and ends the process with exit() when it returns, and
// every shut-down step that talks to the display (SDL's quit above all) then waits on the
// dead connection for ever. The engine's handler writes "Lost the connection to the display"
// to the log, flushes output.txt (core/emergency_exit.h) and ends the process with exit code
// 0 at once, running no shut-down at all.
void InstallX11ErrorHandlers(Log* log);
// The log is about to go (video shuts down): a lost display still ends the process at once,
// without its line.
void ForgetX11ErrorLog();

// The protocol errors recorded since start-up, for tests and diagnosis.
struct X11ErrorRecord {
    long count = 0;
    int lastErrorCode = 0;    // BadLength, BadWindow, ...
    int lastRequestCode = 0;  // the failed request's major opcode
};
X11ErrorRecord RecordedX11Errors();
