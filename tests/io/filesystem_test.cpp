/*
 * Checks the path-based file system calls: queries, creating, removing, renaming and listing.
 * SetUp builds a fresh temporary tree for each test and points the data and common directories at
 * it, so virtual paths lead there. Results are then checked through the real paths of the tree,
 * independently of the functions under test. A file placed beside the data directory shows whether
 * a rejected path got through.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "io/filesystem.h"
#include "io/paths.h"
#include "temp_dir.h"

namespace {

using testing_support::TempDir;

// A data and a common directory inside a temporary tree, with a few files.
struct FileSystemOps : ::testing::Test {
    TempDir root;
    void SetUp() override {
        root.makeDir("data");
        root.makeDir("common");
        root.writeFile("data/a.txt", "alpha");
        root.writeFile("data/full/inner.txt", "x");
        root.makeDir("data/empty");
        root.writeFile("outside.txt", "must stay");
        // These directories are shared by the whole process, so they have to be set before a test
        // resolves any path.
        SetDataDir(root.at("data"));
        SetCommonDir(root.at("common"));
    }
};

TEST_F(FileSystemOps, QueriesAnswerForFilesDirectoriesAndRejectedPaths) {
    struct Case { const char* path; bool file; bool dir; bool hasTime; };
    // The empty path means the data directory itself. "../outside.txt" would lead to a file that
    // exists, so its false answers come from the rejection and not from absence.
    const Case cases[] = {
        {"a.txt", true, false, true},
        {"/data/a.txt", true, false, true},
        {"", false, true, true},
        {"full", false, true, true},
        {"missing.txt", false, false, false},
        {"missing/deeper.txt", false, false, false},
        {"../outside.txt", false, false, false},
        {"C:/", false, false, false},
        {"/foo", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(PathIsRegularFile(c.path), c.file);
        EXPECT_EQ(PathIsDirectory(c.path), c.dir);
        EXPECT_EQ(PathModTime(c.path) != -1, c.hasTime);
    }
}

TEST_F(FileSystemOps, ModTimeIsSecondsSince1970) {
    int32_t t = PathModTime("a.txt");
    // The file was written in SetUp, so its time is about now. The failure value -1, or seconds
    // counted from a much later epoch, would stay below this bound.
    EXPECT_GT(t, 1600000000);
}

TEST_F(FileSystemOps, MakeDirectoryCreatesOnceAndNeedsItsParent) {
    EXPECT_TRUE(MakeDirectory("saves"));
    EXPECT_TRUE(root.exists("data/saves"));
    EXPECT_FALSE(MakeDirectory("saves"));
    EXPECT_FALSE(MakeDirectory("nothere/b"));
    EXPECT_FALSE(MakeDirectory("a.txt"));
    EXPECT_FALSE(MakeDirectory("../escape"));
    // This is where "../escape" would have landed if it had been followed from the data directory.
    EXPECT_FALSE(root.exists("escape"));
}

TEST_F(FileSystemOps, RemovePathRemovesFilesAndEmptyDirectoriesOnly) {
    // Removing something that is not there counts as success, because the path is gone either way.
    EXPECT_TRUE(RemovePath("does-not-exist"));
    EXPECT_FALSE(RemovePath("full"));
    EXPECT_TRUE(root.exists("data/full/inner.txt"));
    EXPECT_TRUE(RemovePath("empty"));
    EXPECT_FALSE(root.exists("data/empty"));
    EXPECT_TRUE(RemovePath("a.txt"));
    EXPECT_FALSE(root.exists("data/a.txt"));
    EXPECT_FALSE(RemovePath("../outside.txt"));
    EXPECT_TRUE(root.exists("outside.txt"));
}

TEST_F(FileSystemOps, RenameNeverReplacesAndMovesBetweenRoots) {
    root.writeFile("data/b.txt", "beta");
    // POSIX rename would silently replace b.txt, so an existing target has to be refused
    // explicitly.
    EXPECT_FALSE(RenamePath("a.txt", "b.txt"));
    EXPECT_EQ(testing_support::ReadFile(root.at("data/b.txt")), "beta");
    EXPECT_FALSE(RenamePath("empty", "full"));
    EXPECT_TRUE(RenamePath("a.txt", "/common/a.txt"));
    EXPECT_EQ(testing_support::ReadFile(root.at("common/a.txt")), "alpha");
    EXPECT_FALSE(RenamePath("b.txt", "../outside2.txt"));
    EXPECT_FALSE(RenamePath("missing", "new"));
    EXPECT_TRUE(RenamePath("empty", "moved"));
    EXPECT_TRUE(root.exists("data/moved"));
}

TEST_F(FileSystemOps, ListDirectoryGivesNamesWithoutDots) {
    // The old entry shows that the list is replaced, not appended to.
    std::vector<std::string> names = {"stale"};
    ASSERT_TRUE(ListDirectory("", names));
    // The order of directory entries is not fixed, so sort before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "empty", "full"}));
    ASSERT_TRUE(ListDirectory("empty", names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(ListDirectory("/foo", names));
    EXPECT_FALSE(ListDirectory("a.txt", names));
    EXPECT_FALSE(ListDirectory("..", names));
}

}  // namespace
