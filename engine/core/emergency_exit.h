#pragma once

// Ending the process at once, when the usual shut-down cannot run: the connection to the
// display is gone and every call that would still talk to it never returns. Whoever holds
// buffered output that must not be lost (output.txt) keeps an EmergencyFlush for as long as
// that output is open. EndProcessNow runs every flush, newest first, and ends the process
// without exit handlers, destructors or any subsystem's shut-down.
//
// Registration and the exit happen on the main thread; a flush does only what is safe from
// inside a library's callback (write out a buffer), never calls back into a subsystem.
[[noreturn]] void EndProcessNow(int exitCode);

class EmergencyFlush {
public:
    using Flush = void (*)(void* data);
    EmergencyFlush(Flush flush, void* data);
    ~EmergencyFlush();
    EmergencyFlush(const EmergencyFlush&) = delete;
    EmergencyFlush& operator=(const EmergencyFlush&) = delete;

private:
    friend void EndProcessNow(int exitCode);
    Flush flush_;
    void* data_;
    EmergencyFlush* previous_;  // the one registered before, still registered
    EmergencyFlush* next_ = nullptr;
};
