/*
 * Opens a descriptor first, since stdio modes cannot express O_NOFOLLOW, then wraps it in a
 * stream.
 */
#include "core/rewrite_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

std::FILE* OpenForRewrite(const std::string& name, const char* stdioMode) {
    // c_str() would end at an embedded NUL and name another file.
    if (name.empty() || name.find('\0') != std::string::npos) return nullptr;
    const int flags = O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC;
    int fd = open(name.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP) {  // O_NOFOLLOW met a link
        if (unlink(name.c_str()) != 0) return nullptr;
        fd = open(name.c_str(), flags | O_EXCL, 0666);
    }
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, stdioMode);
    // A failed fdopen leaves the descriptor open and still owned here.
    if (!file) close(fd);
    return file;
}
