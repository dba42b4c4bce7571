// Whatever a script names, nothing outside the engine, common and data trees is reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "io/file.h"
#include "io/paths.h"
#include "sandbox.h"

namespace fs = std::filesystem;

namespace {

// Pieces hostile paths are made of.
const std::vector<std::string> kPieces = {
    "/", "\\", ".", "..", "~", ":", "a", " ", std::string(1, '\0'), "/data", "/common", "/engine",
    "outside.txt", "//",
};

// Resolves symbolic links and dots in the part that exists and tidies the rest as text, so the
// path need not exist. An error counts as outside, which makes the test fail instead of passing
// unnoticed.
bool Inside(const std::string& realPath, const std::string& tree) {
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(realPath, error);
    if (error) return false;
    const std::string s = resolved.string();
    // The slash after the tree matters: without it a sibling such as "/tmp/engine2" would pass as
    // lying inside "/tmp/engine".
    return s == tree || s.compare(0, tree.size() + 1, tree + "/") == 0;
}

// Visits the path and then each extension of it by up to depth pieces. One string is grown and cut
// back in place, so a visitor must copy what it wants to keep.
void ForEachPath(size_t depth, std::string& path, const std::function<void(const std::string&)>& visit) {
    visit(path);
    if (depth == 0) return;
    for (const std::string& piece : kPieces) {
        const size_t size = path.size();
        path += piece;
        ForEachPath(depth - 1, path, visit);
        path.resize(size);
    }
}

TEST(PathSandbox, EveryAcceptedPathStaysInsideTheEngineTree) {
    const std::string tree = EngineDir();  // data and common lie inside it in this sandbox
    size_t accepted = 0, rejected = 0;
    std::string path;
    // With 14 pieces and depth 4 this makes 1 + 14 + 196 + 2744 + 38416 = 41371 visits. Some
    // strings come up more than once, as "/" twice equals "//".
    ForEachPath(4, path, [&](const std::string& p) {
        std::string virtualPath, realPath;
        if (!ResolvePath(p, virtualPath, realPath)) {
            ++rejected;
            return;
        }
        ++accepted;
        EXPECT_EQ(realPath.find('\0'), std::string::npos);
        EXPECT_EQ(p.find(".."), std::string::npos);
        EXPECT_TRUE(Inside(realPath, tree)) << "'" << p << "' resolved to '" << realPath << "'";
    });
    // Both outcomes occur, so the walk really exercised the resolver.
    EXPECT_GT(accepted, 1000u);
    EXPECT_GT(rejected, 1000u);
}

TEST(PathSandbox, RejectedPathsNeverReachTheFileSystem) {
    // Several of these would reach the real outside.txt if followed: "/data/../../outside.txt"
    // climbs from engine/data to the root. The length 24 keeps the embedded NUL and the text after
    // it.
    const std::vector<std::string> hostile = {
        "../outside.txt", "/data/../outside.txt", "/data/../../outside.txt", "/engine/../outside.txt",
        "..\\outside.txt", "/common/..\\..\\outside.txt", sandbox::Outside(), "~/outside.txt",
        std::string("/engine/\0/../outside.txt", 24),
    };
    for (const std::string& p : hostile) {
        SCOPED_TRACE("path '" + p + "'");
        EXPECT_FALSE(PathExists(p));
        EXPECT_EQ(OpenFile(p, File::IN), nullptr);
    }
    // Writing through a rejected path creates nothing anywhere.
    const std::vector<std::string> creators = {"../created.txt", "/data/../created.txt",
                                               "/engine/../created.txt", sandbox::Root() + "/created.txt",
                                               std::string("created.txt\0", 12)};
    for (const std::string& p : creators) {
        // Both writing modes create a missing file, so both must be refused before the file system
        // is touched.
        for (int32_t mode : {File::OUT, File::APPEND}) {
            EXPECT_EQ(OpenFile(p, mode), nullptr) << "path '" << p << "'";
        }
    }
    EXPECT_FALSE(fs::exists(sandbox::Root() + "/created.txt"));
    // "created.txt" cut off at its NUL would have appeared here.
    EXPECT_FALSE(fs::exists(DataDir() + "/created.txt"));
}

}  // namespace
