// Every file operation on virtual paths in a game tree full of symbolic links: links inside
// the tree work, links leading out are refused as ".." is, and nothing outside is read,
// written, made or removed. Run as the engine runs (openat2 where the kernel has it) and with
// the descriptor walk forced.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "io/beneath.h"
#include "io/file.h"
#include "io/filesystem.h"
#include "io/paths.h"
#include "link_tree.h"

namespace {

using testing_support::FileExists;
using testing_support::ReadFile;

class LinkSandbox : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        ForceBeneathWalkForTesting(GetParam());
        SetDataDir(tree.root());
        SetCommonDir(tree.at("outside/dir"));
        before = tree.outsideState();
    }
    void TearDown() override {
        EXPECT_EQ(tree.outsideState(), before) << "something outside the tree changed";
        ForceBeneathWalkForTesting(false);
        SetCommonDir("common");  // as the io tests' environment has them
        SetDataDir("data");
    }
    std::string inRoot(const std::string& relative) const { return tree.root() + "/" + relative; }

    LinkTree tree;
    std::string before;
};

// Read through File, or "refused" when it cannot be opened.
std::string ReadVirtual(const std::string& path) {
    Ref<File> file = OpenFile(path, File::IN);
    if (!file) return "refused";
    char buffer[64];
    const int32_t n = file->read(buffer, sizeof buffer);
    return std::string(buffer, size_t(std::max(n, 0)));
}

struct QueryCase {
    const char* path;
    const char* content;  // what File reads, "refused" when it cannot open it
    bool exists, regular, directory;
};

const QueryCase kQueries[] = {
    {"file.txt", "inside", true, true, false},
    {"to_file", "inside", true, true, false},
    {"/data/to_sub/inner.txt", "inner", true, true, false},
    {"to_sub", "refused", true, false, true},
    {"sub/up_file", "inside", true, true, false},
    {"sub/back/file.txt", "inside", true, true, false},
    {"chain1", "inside", true, true, false},
    {"link_1", "inside", true, true, false},
    {"link_0", "refused", false, false, false},
    {"loop_a", "refused", false, false, false},
    {"dangling", "refused", false, false, false},
    {"to_outside_file", "refused", false, false, false},
    {"to_outside_dir", "refused", false, false, false},
    {"to_outside_dir/secret.txt", "refused", false, false, false},
    {"to_outside_abs/secret.txt", "refused", false, false, false},
    {"to_inside_abs", "refused", false, false, false},
    {"to_slash", "refused", false, false, false},
    {"to_slash/etc/hostname", "refused", false, false, false},
    {"sub/up_out", "refused", false, false, false},
    {"sub/back2/outside.txt", "refused", false, false, false},
    {"chain_out", "refused", false, false, false},
    {"dangling_out", "refused", false, false, false},
    {"dangling_abs", "refused", false, false, false},
};

TEST_P(LinkSandbox, QueriesAndReadsFollowOnlyLinksThatStayInside) {
    for (const QueryCase& c : kQueries) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadVirtual(c.path), c.content);
        EXPECT_EQ(PathExists(c.path), c.exists);
        EXPECT_EQ(PathIsRegularFile(c.path), c.regular);
        EXPECT_EQ(PathIsDirectory(c.path), c.directory);
        EXPECT_EQ(PathModTime(c.path) != -1, c.exists);
    }
    Ref<File> file = OpenFile("to_sub/up_file", File::IN);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->getName(), "/data/to_sub/up_file");  // the name the script used
}

TEST_P(LinkSandbox, WritesNeverLeaveTheTree) {
    const char* const refused[] = {"to_outside_file", "to_outside_dir/victim.txt", "to_outside_dir/made.txt",
                                   "to_outside_abs/victim.txt", "chain_out", "dangling_out", "dangling_abs",
                                   "sub/back2/nothing.txt", "to_inside_abs"};
    for (const char* path : refused) {
        for (int32_t mode : {File::OUT, File::APPEND}) {
            EXPECT_EQ(OpenFile(path, mode).get(), nullptr) << path << " mode " << mode;
        }
    }
    // Through links inside, writing works and lands inside.
    struct Write {
        const char* path;
        int32_t mode;
        const char* lands;  // relative to the root
        const char* content;
    };
    const Write writes[] = {
        {"to_file", File::APPEND, "file.txt", "inside+"},
        {"to_sub/new.txt", File::OUT, "sub/new.txt", "+"},
        {"dangling", File::OUT, "missing.txt", "+"},
        {"sub/back/to_sub/deeper/deep.txt", File::OUT, "sub/deeper/deep.txt", "+"},
    };
    for (const Write& w : writes) {
        Ref<File> file = OpenFile(w.path, w.mode);
        ASSERT_TRUE(file) << w.path;
        ASSERT_EQ(file->write("+", 1), 1);
        file = Ref<File>();
        EXPECT_EQ(ReadFile(inRoot(w.lands)), w.content) << w.path;
    }
}

TEST_P(LinkSandbox, MakeDirectoryNeverLeavesTheTree) {
    struct Case {
        const char* path;
        bool made;
        const char* lands;  // the directory made, relative to the root
    };
    const Case cases[] = {
        {"to_sub/made", true, "sub/made"},
        {"sub/back/made_at_top", true, "made_at_top"},
        {"to_outside_dir/made", false, nullptr},
        {"to_outside_abs/made", false, nullptr},
        {"sub/back2/outside/made", false, nullptr},
        {"to_outside_dir", false, nullptr},  // the name is taken by the link
        {"dangling", false, nullptr},        // and no directory appears at its target
        {"dangling_out", false, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MakeDirectory(c.path), c.made) << c.path;
        if (c.lands) {
            EXPECT_TRUE(std::filesystem::is_directory(inRoot(c.lands))) << c.path;
        }
    }
    EXPECT_FALSE(FileExists(inRoot("missing.txt")));
}

TEST_P(LinkSandbox, RemoveTakesAwayLinksNotWhatTheyPointTo) {
    struct Case {
        const char* path;
        bool removed;
        const char* gone;  // relative to the root, null when nothing in the tree goes
    };
    const Case cases[] = {
        {"to_outside_dir/victim.txt", false, nullptr},
        {"to_outside_abs/victim.txt", false, nullptr},
        {"sub/back2/outside/victim.txt", false, nullptr},
        {"to_outside_dir/missing.txt", false, nullptr},  // refused, not "nothing there"
        {"to_outside_dir/dir", false, nullptr},
        {"to_sub/inner.txt", true, "sub/inner.txt"},
        {"to_outside_file", true, "to_outside_file"},  // the link, not outside.txt
        {"to_outside_dir", true, "to_outside_dir"},    // the link, not the directory
        {"to_sub", true, "to_sub"},                    // sub itself stays
        {"dangling", true, "dangling"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RemovePath(c.path), c.removed) << c.path;
        if (c.gone) {
            EXPECT_FALSE(FileExists(inRoot(c.gone)) || IsLink(inRoot(c.gone))) << c.path;
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(inRoot("sub")));
}

TEST_P(LinkSandbox, RenameNeverMovesAcrossTheTreesEdge) {
    struct Case {
        const char* from;
        const char* to;
        bool moved;
    };
    const Case cases[] = {
        {"to_outside_dir/victim.txt", "stolen.txt", false},
        {"to_outside_abs/victim.txt", "stolen.txt", false},
        {"sub/back2/outside/victim.txt", "stolen.txt", false},
        {"file.txt", "to_outside_dir/planted.txt", false},
        {"file.txt", "to_outside_abs/planted.txt", false},
        {"file.txt", "sub/back2/outside/planted.txt", false},
        {"file.txt", "dangling_out", false},  // a name that exists: never replaced
        {"to_sub/inner.txt", "inner_moved.txt", true},
        {"file.txt", "to_sub/file_moved.txt", true},
        {"to_outside_file", "moved_link", true},  // the link moves, still pointing where it did
    };
    for (const Case& c : cases) EXPECT_EQ(RenamePath(c.from, c.to), c.moved) << c.from << " -> " << c.to;
    EXPECT_FALSE(FileExists(inRoot("stolen.txt")));
    EXPECT_EQ(ReadFile(inRoot("inner_moved.txt")), "inner");
    EXPECT_EQ(ReadFile(inRoot("sub/file_moved.txt")), "inside");
    EXPECT_EQ(LinkTarget(inRoot("moved_link")), "../outside.txt");
}

TEST_P(LinkSandbox, ListingFollowsOnlyLinksThatStayInside) {
    std::vector<std::string> names;
    ASSERT_TRUE(ListDirectory("to_sub", names));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"back", "back2", "deeper", "inner.txt", "up_file", "up_out"}));
    ASSERT_TRUE(ListDirectory("sub/back", names));
    EXPECT_NE(std::find(names.begin(), names.end(), "to_slash"), names.end());
    for (const char* path : {"to_outside_dir", "to_outside_abs", "to_slash", "sub/back2", "to_outside_dir/dir"}) {
        names = {"stale"};
        EXPECT_FALSE(ListDirectory(path, names)) << path;
        EXPECT_TRUE(names.empty()) << path;
    }
}

TEST_P(LinkSandbox, ATreeDirectoryThatIsItselfALinkIsFollowed) {
    // The player may configure the directory as a link; that one is theirs to set.
    ASSERT_EQ(symlink(tree.root().c_str(), tree.at("configured").c_str()), 0);
    SetDataDir(tree.at("configured"));
    EXPECT_EQ(ReadVirtual("to_sub/inner.txt"), "inner");
    EXPECT_EQ(ReadVirtual("to_outside_file"), "refused");
}

// A link swapped in between the check and the use is met as a link: another thread exchanges
// a directory (and a file) with a link leading out as fast as it can while files are opened
// through them. Whatever the timing, the outside file is never read.
TEST_P(LinkSandbox, ALinkSwappedInNeverLeadsOut) {
    ASSERT_EQ(mkdir(inRoot("swap").c_str(), 0755), 0);
    {
        FILE* f = fopen(inRoot("swap/secret.txt").c_str(), "w");
        ASSERT_TRUE(f);
        fputs("inside", f);
        fclose(f);
        f = fopen(inRoot("swapfile").c_str(), "w");
        ASSERT_TRUE(f);
        fputs("inside", f);
        fclose(f);
    }
    ASSERT_EQ(symlink("../outside", inRoot("swap_link").c_str()), 0);
    ASSERT_EQ(symlink("../outside.txt", inRoot("swapfile_link").c_str()), 0);
    auto exchange = [&](const char* a, const char* b) {
        return renameat2(AT_FDCWD, inRoot(a).c_str(), AT_FDCWD, inRoot(b).c_str(), RENAME_EXCHANGE) == 0;
    };
    if (!exchange("swap", "swap_link")) GTEST_SKIP() << "no RENAME_EXCHANGE here: " << strerror(errno);

    std::atomic<bool> stop{false};
    std::atomic<long> swaps{0};
    std::thread swapper([&] {
        while (!stop) {
            exchange("swap", "swap_link");
            exchange("swapfile", "swapfile_link");
            ++swaps;
        }
    });
    const long kOpens = 20000, kSwaps = 20000;  // counts, not time: the verdict cannot depend on speed
    long opened = 0, escaped = 0;
    for (long i = 0; i < kOpens || swaps < kSwaps; ++i) {
        for (const char* path : {"swap/secret.txt", "swapfile"}) {
            const std::string text = ReadVirtual(path);
            if (text == "refused") continue;
            ++opened;
            if (text != "inside") ++escaped;
        }
    }
    stop = true;
    swapper.join();
    EXPECT_EQ(escaped, 0) << "read outside " << escaped << " times of " << opened;
}

INSTANTIATE_TEST_SUITE_P(Resolvers, LinkSandbox, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Walk" : "Default");
                         });

}  // namespace
