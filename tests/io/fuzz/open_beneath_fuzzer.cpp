// The two resolvers beneath a root, the kernel's openat2 and the descriptor walk, on arbitrary
// names in a tree full of links (tests/io/link_tree.h). The first byte picks the open flags,
// the rest is the name. Whatever the name, what either one opens lies in the tree (or is the
// tree), and both give the same answer: the same file, or the same error.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "io/beneath.h"
#include "io/unique_fd.h"
#include "link_tree.h"

namespace {

// Read-only flags only: the tree must stay as it is between inputs.
constexpr int kFlags[] = {O_RDONLY, O_PATH, O_RDONLY | O_DIRECTORY, O_PATH | O_DIRECTORY,
                          O_PATH | O_NOFOLLOW, O_RDONLY | O_NOFOLLOW};

std::unique_ptr<LinkTree> g_tree;
UniqueFd g_root;
bool g_kernel = false;
// Everything in the tree, links themselves included, in the order the tree was walked. (Not
// a std::set: the path of its lookups depends on the inode numbers, which differ from run to
// run, and libFuzzer would steer by it.)
std::vector<std::pair<dev_t, ino_t>> g_inside;

void Check(bool condition) {
    if (!condition) std::abort();
}

void Remember(const std::string& path) {
    struct stat info;
    Check(lstat(path.c_str(), &info) == 0);
    g_inside.push_back({info.st_dev, info.st_ino});
}

__attribute__((no_sanitize("coverage"))) bool Inside(const std::pair<dev_t, ino_t>& id) {
    const std::pair<dev_t, ino_t>* entries = g_inside.data();
    for (size_t i = 0, n = g_inside.size(); i < n; ++i)
        if (entries[i] == id) return true;
    return false;
}

std::pair<dev_t, ino_t> Identity(int fd) {
    struct stat info;
    Check(fstat(fd, &info) == 0);
    return {info.st_dev, info.st_ino};
}

// openat2 gives EAGAIN when a rename anywhere in the system raced with a ".."; asked again
// it answers. Kept out of the coverage libFuzzer steers by: how often it has to ask depends
// on what other processes do, and counting that would let two runs of the same inputs grow
// different corpora.
__attribute__((no_sanitize("coverage"))) int OpenBeneathKernelAnswered(const std::string& name, int flags,
                                                                         int& error) {
    int fd = -1;
    error = EAGAIN;
    for (int attempt = 0; attempt < 1000 && fd < 0 && error == EAGAIN; ++attempt) {
        errno = 0;
        fd = OpenBeneathKernel(g_root.get(), name, flags, 0);
        error = errno;
    }
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_tree = std::make_unique<LinkTree>();
    g_root.reset(open(g_tree->root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    Check(static_cast<bool>(g_root));
    Remember(g_tree->root());
    for (const auto& entry : std::filesystem::recursive_directory_iterator(g_tree->root()))
        Remember(entry.path().string());
    g_kernel = KernelOpensBeneath();
    std::atexit([] {
        g_root.reset();
        g_tree.reset();  // removes the tree
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const int flags = kFlags[data[0] % (sizeof kFlags / sizeof kFlags[0])];
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);

    errno = 0;
    UniqueFd walked(OpenBeneathWalk(g_root.get(), rest, flags, 0));
    const int walkError = errno;
    if (walked) Check(Inside(Identity(walked.get())));
    if (!g_kernel) return 0;

    int kernelError = 0;
    UniqueFd kernel(OpenBeneathKernelAnswered(rest, flags, kernelError));
    // On a machine busy with renames a long name full of ".." can get EAGAIN every time;
    // OpenBeneath then takes the walk, so there is nothing to compare.
    if (!kernel && kernelError == EAGAIN) return 0;
    if (static_cast<bool>(kernel) != static_cast<bool>(walked) ||
        (kernel ? Identity(kernel.get()) != Identity(walked.get()) : kernelError != walkError)) {
        std::fprintf(stderr, "flags %#x: kernel %s (errno %d), walk %s (errno %d)\n", flags,
                     kernel ? "opened" : "failed", kernelError, walked ? "opened" : "failed",
                     walkError);
        std::abort();
    }
    return 0;
}
