// Both ways of resolving a path beneath a root, the kernel's openat2 and the descriptor walk,
// over one table of links that stay inside, lead out, loop, dangle or chain.
#include "io/beneath.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "io/unique_fd.h"
#include "link_tree.h"

namespace {

using Opener = int (*)(int, const std::string&, int, mode_t);

// openat2 gives EAGAIN when a rename anywhere in the system raced with a ".."; asked again it
// answers (OpenBeneath turns to the walk instead).
int KernelAskedAgain(int rootFd, const std::string& rest, int flags, mode_t mode) {
    int fd = -1;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        fd = OpenBeneathKernel(rootFd, rest, flags, mode);
        if (fd >= 0 || errno != EAGAIN) break;
    }
    return fd;
}

struct Implementation {
    const char* name;
    Opener open;
};

class Beneath : public ::testing::TestWithParam<Implementation> {
protected:
    void SetUp() override {
        if (GetParam().open == KernelAskedAgain && !KernelOpensBeneath())
            GTEST_SKIP() << "this kernel has no openat2";
        rootFd.reset(open(tree.root().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        ASSERT_TRUE(rootFd);
    }

    LinkTree tree;
    UniqueFd rootFd;
};

constexpr int kCreate = O_WRONLY | O_CREAT | O_TRUNC;

// What opening rest gives: the file or directory (relative to the root, as itself, not
// followed), or the error.
struct Case {
    std::string rest;
    int flags;
    const char* opens;  // null when the open fails
    int error;
};

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

const Case kCases[] = {
    // plain names
    {"file.txt", O_RDONLY, "file.txt", 0},
    {"sub/deeper/deep.txt", O_RDONLY, "sub/deeper/deep.txt", 0},
    {"", O_RDONLY | O_DIRECTORY, "", 0},
    {"/file.txt", O_RDONLY, "file.txt", 0},
    {"sub//inner.txt", O_RDONLY, "sub/inner.txt", 0},
    {"./sub/./inner.txt", O_RDONLY, "sub/inner.txt", 0},
    {"sub/../file.txt", O_RDONLY, "file.txt", 0},
    {"sub/", O_RDONLY | O_DIRECTORY, "sub", 0},
    {"missing.txt", O_RDONLY, nullptr, ENOENT},
    {"missing/x", O_RDONLY, nullptr, ENOENT},
    {"file.txt/", O_RDONLY, nullptr, ENOTDIR},
    {"file.txt/x", O_RDONLY, nullptr, ENOTDIR},
    {"file.txt", O_RDONLY | O_DIRECTORY, nullptr, ENOTDIR},
    {"..", O_RDONLY, nullptr, EXDEV},
    {"../outside.txt", O_RDONLY, nullptr, EXDEV},
    {"sub/../../outside.txt", O_RDONLY, nullptr, EXDEV},
    {std::string("file.txt\0/../x", 14), O_RDONLY, nullptr, EINVAL},
    {std::string(256, 'n'), O_RDONLY, nullptr, ENAMETOOLONG},  // one name too long
    {Repeated("./", 2048) + "file.txt", O_RDONLY, nullptr, ENAMETOOLONG},  // short names, too long a path
    {Repeated("/", 5000) + "file.txt", O_RDONLY, "file.txt", 0},  // leading slashes do not count
    // links that stay inside, at the end, in the middle, through "..", chained
    {"to_file", O_RDONLY, "file.txt", 0},
    {"to_file", O_PATH, "file.txt", 0},
    {"to_sub/inner.txt", O_RDONLY, "sub/inner.txt", 0},
    {"to_sub", O_RDONLY | O_DIRECTORY, "sub", 0},
    {"to_sub/", O_PATH, "sub", 0},
    {"to_file/", O_RDONLY, nullptr, ENOTDIR},
    {"to_file/x", O_RDONLY, nullptr, ENOTDIR},
    {"sub/up_file", O_RDONLY, "file.txt", 0},
    {"sub/back/file.txt", O_RDONLY, "file.txt", 0},
    {"sub/back", O_PATH, "", 0},
    {"to_sub/back/to_sub/up_file", O_RDONLY, "file.txt", 0},
    {"chain1", O_RDONLY, "file.txt", 0},
    {"link_1", O_RDONLY, "file.txt", 0},
    {"link_0", O_RDONLY, nullptr, ELOOP},
    // the link itself when the last one is not to be followed
    {"to_file", O_RDONLY | O_NOFOLLOW, nullptr, ELOOP},
    {"to_outside_file", O_PATH | O_NOFOLLOW, "to_outside_file", 0},
    {"to_sub/up_file", O_PATH | O_NOFOLLOW, "sub/up_file", 0},
    {"to_sub/", O_PATH | O_NOFOLLOW, "sub", 0},  // a '/' after a link follows it regardless
    {"to_file/", O_RDONLY | O_NOFOLLOW, nullptr, ENOTDIR},
    // loops and links to nothing
    {"loop_a", O_RDONLY, nullptr, ELOOP},
    {"self", O_PATH, nullptr, ELOOP},
    {"self/x", O_RDONLY, nullptr, ELOOP},
    {"dangling", O_RDONLY, nullptr, ENOENT},
    // links that lead out: relative, absolute, to "/", at the end, in the middle, chained
    {"to_outside_file", O_RDONLY, nullptr, EXDEV},
    {"to_outside_file", O_PATH, nullptr, EXDEV},
    {"to_outside_dir", O_RDONLY | O_DIRECTORY, nullptr, EXDEV},
    {"to_outside_dir/secret.txt", O_RDONLY, nullptr, EXDEV},
    {"to_outside_dir/", O_PATH, nullptr, EXDEV},
    {"to_outside_abs/secret.txt", O_RDONLY, nullptr, EXDEV},
    {"to_inside_abs", O_RDONLY, nullptr, EXDEV},  // absolute targets are refused even inside
    {"to_slash", O_PATH, nullptr, EXDEV},
    {"to_slash/etc/hostname", O_RDONLY, nullptr, EXDEV},
    {"sub/up_out", O_RDONLY, nullptr, EXDEV},
    {"sub/back2", O_PATH, nullptr, EXDEV},
    {"sub/back2/outside.txt", O_RDONLY, nullptr, EXDEV},
    {"to_sub/back2/outside/secret.txt", O_RDONLY, nullptr, EXDEV},
    {"chain_out", O_RDONLY, nullptr, EXDEV},
    {"dangling_out", O_RDONLY, nullptr, EXDEV},
    {"dangling_abs", O_RDONLY, nullptr, EXDEV},
    // creating files, through links too
    {"new.txt", kCreate, "new.txt", 0},
    {"to_sub/made.txt", kCreate, "sub/made.txt", 0},
    {"dangling", kCreate, "missing.txt", 0},  // the link's target inside is made
    {"to_file", kCreate, "file.txt", 0},
    {"newdir/", kCreate, nullptr, EISDIR},
    {"sub/", kCreate, nullptr, EISDIR},
    {"to_outside_file", kCreate, nullptr, EXDEV},
    {"to_outside_dir/victim.txt", kCreate, nullptr, EXDEV},
    {"to_outside_dir/made.txt", kCreate, nullptr, EXDEV},
    {"to_outside_abs/made.txt", kCreate, nullptr, EXDEV},
    {"dangling_out", kCreate, nullptr, EXDEV},
    {"dangling_abs", kCreate, nullptr, EXDEV},
    {"sub/back2/nothing.txt", kCreate, nullptr, EXDEV},
};

bool SameFile(int fd, const std::string& path) {
    struct stat opened, expected;
    return fstat(fd, &opened) == 0 && lstat(path.c_str(), &expected) == 0 &&
           opened.st_dev == expected.st_dev && opened.st_ino == expected.st_ino;
}

TEST_P(Beneath, TableOfLinks) {
    const std::string before = tree.outsideState();
    for (const Case& c : kCases) {
        SCOPED_TRACE("rest '" + c.rest.substr(0, 64) + "' flags " + std::to_string(c.flags));
        errno = 0;
        UniqueFd fd(GetParam().open(rootFd.get(), c.rest, c.flags, 0644));
        const int error = errno;
        if (c.opens) {
            ASSERT_TRUE(fd) << "failed with " << strerror(error);
            EXPECT_TRUE(SameFile(fd.get(), tree.root() + "/" + c.opens)) << "opened something else";
        } else {
            EXPECT_FALSE(fd) << "opened what it must not";
            EXPECT_EQ(error, c.error) << strerror(error);
        }
    }
    EXPECT_EQ(tree.outsideState(), before);
}

TEST_P(Beneath, DescriptorsAreClosedOnExec) {
    UniqueFd fd(GetParam().open(rootFd.get(), "to_sub/inner.txt", O_RDONLY, 0));
    ASSERT_TRUE(fd);
    EXPECT_TRUE(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC);
}

INSTANTIATE_TEST_SUITE_P(Both, Beneath,
                         ::testing::Values(Implementation{"Kernel", KernelAskedAgain},
                                           Implementation{"Walk", OpenBeneathWalk},
                                           Implementation{"Dispatch", OpenBeneath}),
                         [](const ::testing::TestParamInfo<Implementation>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
