#include <dlfcn.h>
#include <link.h>
#include <cstring>

// For sanitizer builds of the window tests. SDL's shutdown unloads Mesa's driver, whose
// memory is still referenced only from the driver's own globals; once they are unmapped
// the leak checker reports that memory as leaked, in a module it can no longer name.
// Keeping every loaded DRI driver mapped until the process ends keeps that memory reachable.
void PinLoadedGlDrivers() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/"))
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

// libdbus, which SDL starts with its video subsystem, never frees a session-bus buffer.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
