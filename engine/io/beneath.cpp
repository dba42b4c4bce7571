#include "io/beneath.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>

#include "io/unique_fd.h"

#if defined(SYS_openat2)
#include <linux/openat2.h>
#endif

namespace {

std::atomic<bool> g_walkOnly{false};
// Set when the kernel turned out not to know openat2; that does not change during a run.
std::atomic<bool> g_kernelLacksOpenat2{false};

}  // namespace

int OpenBeneathKernel(int rootFd, const std::string& rest, int flags, mode_t mode) {
#if defined(SYS_openat2)
    if (rest.find('\0') != std::string::npos) {  // the kernel would read a shorter name
        errno = EINVAL;
        return -1;
    }
    open_how how{};
    how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
    how.mode = (flags & O_CREAT) ? mode : 0;  // openat2 refuses a mode it would not use
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    // A leading '/' would make the name absolute, which RESOLVE_BENEATH refuses.
    const size_t start = rest.find_first_not_of('/');
    const std::string name = start == std::string::npos ? std::string(".") : rest.substr(start);
    long fd;
    do {
        fd = syscall(SYS_openat2, rootFd, name.c_str(), &how, sizeof how);
    } while (fd < 0 && errno == EINTR);
    return static_cast<int>(fd);
#else
    (void)rootFd, (void)rest, (void)flags, (void)mode;
    errno = ENOSYS;
    return -1;
#endif
}

int OpenBeneath(int rootFd, const std::string& rest, int flags, mode_t mode) {
    if (!g_walkOnly && !g_kernelLacksOpenat2) {
        const int fd = OpenBeneathKernel(rootFd, rest, flags, mode);
        if (fd >= 0) return fd;
        // ENOSYS: an old kernel. EPERM: also what seccomp filters answer for a refused call
        // (the walk then gives the real answer). EAGAIN: the kernel could not rule out that a
        // rename raced with a "..", which the walk's own stack of directories does not need to.
        if (errno == ENOSYS)
            g_kernelLacksOpenat2 = true;
        else if (errno != EPERM && errno != EAGAIN)
            return -1;
    }
    return OpenBeneathWalk(rootFd, rest, flags, mode);
}

bool KernelOpensBeneath() {
    UniqueFd root(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root) return false;
    UniqueFd probe(OpenBeneathKernel(root.get(), "", O_PATH | O_DIRECTORY, 0));
    return static_cast<bool>(probe);
}

void ForceBeneathWalkForTesting(bool walkOnly) { g_walkOnly = walkOnly; }
