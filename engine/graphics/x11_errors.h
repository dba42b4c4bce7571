#pragma once

// Xlib's default handler of X protocol errors prints the error and ends the process; it does
// so for a request the server merely refused (a window icon larger than one request may carry
// gave BadLength), and from inside whatever Xlib call noticed, which can then hang in the
// exit handlers. The engine's handler records the error and lets the call fail instead.
// Installed once SDL's video subsystem is up on X11; SDL saves and restores the handler around
// the requests it checks itself, so ours stays in place. A lost connection to the display (the
// I/O error handler) is a separate matter, not handled here.
void InstallX11ErrorHandlers();

// The protocol errors recorded since start-up, for tests and diagnosis.
struct X11ErrorRecord {
    long count = 0;
    int lastErrorCode = 0;    // BadLength, BadWindow, ...
    int lastRequestCode = 0;  // the failed request's major opcode
};
X11ErrorRecord RecordedX11Errors();
