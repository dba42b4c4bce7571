// LeakSanitizer reads these when the tests are built with it. libdbus, which SDL starts
// for every subsystem, keeps a buffer of its X11 session-bus look-up that it never frees.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
