/*
 * Checks how script paths become virtual and real paths, and how the directories behind them are
 * set. JoinPath and ResolvePath are driven by tables, while the other tests look at aliasing,
 * normalizing, existence and the current directory. Resolving works on text alone, so the table
 * entries need no files, whereas the PathExists cases use those of the sandbox. The common and
 * data directories and the current directory are shared by all tests, so a test that changes them
 * puts them back at its end.
 */
#include "io/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "sandbox.h"

namespace {

struct JoinCase {
    std::string base, rest, joined;
};

// A slash is put between the parts unless base is empty or ends in a slash or colon, or rest
// already starts with a slash or backslash. Slashes are never merged, so "base/" and "/x" give
// "base//x". A rest that starts with "//:" loses those three characters first: "//:/x" becomes
// "/x" and joins "b" as "b/x", while "//:" alone leaves just "b".
const JoinCase kJoinCases[] = {
    {"C:/games/demo/data", "/gfx/hero.png", "C:/games/demo/data/gfx/hero.png"},
    {"C:/games/demo/data", "gfx\\hero.png", "C:/games/demo/data/gfx/hero.png"},
    {"C:/games/demo/data", "\\gfx\\hero.png", "C:/games/demo/data/gfx/hero.png"},
    {"base/", "x", "base/x"},
    {"base/", "/x", "base//x"},
    {"C:", "x", "C:x"},
    {"", "x", "x"},
    {"", "\\x", "/x"},
    {"b", "", "b"},
    {"", "", ""},
    {"b", "//:x", "b/x"},
    {"b", "//:/x", "b/x"},
    {"b", "//:", "b"},
    {"b", "//x", "b//x"},
    {"b", "/:x", "b/:x"},
    {"b", "a\\\\c", "b/a//c"},
    {"b\\c", "d", "b\\c/d"},  // only rest is converted
};

TEST(JoinPath, AppendRule) {
    for (const JoinCase& c : kJoinCases)
        EXPECT_EQ(JoinPath(c.base, c.rest), c.joined) << "base '" << c.base << "' rest '" << c.rest << "'";
}

struct ResolveCase {
    std::string input;
    bool ok;
    std::string virtualPath;
    std::string realPath;  // relative to the engine directory, "" for the directory itself
};

// Roots are matched as plain, case-sensitive prefixes, not as whole path parts. "/database/x"
// therefore starts with "/data", and the remaining "base/x" is joined to the data directory as
// "/data/base/x"; "/engineering" becomes "ering" in the same way. A path without a leading slash
// belongs to data. A dot or tilde is refused only as the first character, but "..", a colon or a
// NUL is refused anywhere, so even "a..b" fails. The virtual path keeps its backslashes and only
// the real path converts them.
const ResolveCase kResolveCases[] = {
    {"", true, "/data", "/data"},
    {"save.dat", true, "/data/save.dat", "/data/save.dat"},
    {"maps\\level1.map", true, "/data/maps\\level1.map", "/data/maps/level1.map"},
    {"/data", true, "/data", "/data"},
    {"/data/", true, "/data/", "/data/"},
    {"/data/gfx/a.png", true, "/data/gfx/a.png", "/data/gfx/a.png"},
    {"/database/x", true, "/database/x", "/data/base/x"},
    {"/common/system/window_icon.png", true, "/common/system/window_icon.png",
     "/common/system/window_icon.png"},
    {"/common", true, "/common", "/common"},
    {"/engine", true, "/engine", ""},
    {"/engine/engine.cfg", true, "/engine/engine.cfg", "/engine.cfg"},
    {"/engineering", true, "/engineering", "/ering"},
    {"data/x", true, "/data/data/x", "/data/data/x"},
    {"/data/.hidden", true, "/data/.hidden", "/data/.hidden"},
    {"/data/./x", true, "/data/./x", "/data/./x"},
    {"/data\\x", true, "/data\\x", "/data/x"},
    {"a.b/c~d", true, "/data/a.b/c~d", "/data/a.b/c~d"},
    // rejected
    {"/Data/x", false, "", ""},
    {"/foo", false, "", ""},
    {"/", false, "", ""},
    {"//data/x", false, "", ""},
    {".", false, "", ""},
    {"./x", false, "", ""},
    {".hidden", false, "", ""},
    {"~/x", false, "", ""},
    {"~", false, "", ""},
    {"\\data\\x", false, "", ""},
    {"\\", false, "", ""},
    {"C:/x", false, "", ""},
    {"x:y", false, "", ""},
    {"/data/x:y", false, "", ""},
    {"a/../b", false, "", ""},
    {"a..b", false, "", ""},
    {"/data/..", false, "", ""},
    {"/data/../outside.txt", false, "", ""},
    {"/engine/../outside.txt", false, "", ""},
    {"..", false, "", ""},
    {"../outside.txt", false, "", ""},
    {"/etc/passwd", false, "", ""},
    {std::string("x\0y", 3), false, "", ""},
    {std::string("/data/a.png\0.txt", 16), false, "", ""},
    {std::string("\0", 1), false, "", ""},
};

TEST(ResolvePath, TableOfCases) {
    const std::string& engine = EngineDir();
    for (const ResolveCase& c : kResolveCases) {
        // Marker values show that a rejected path leaves both outputs as they were.
        std::string virtualPath = "untouched-v", realPath = "untouched-r";
        const bool ok = ResolvePath(c.input, virtualPath, realPath);
        SCOPED_TRACE("input '" + c.input + "'");
        ASSERT_EQ(ok, c.ok);
        if (ok) {
            EXPECT_EQ(virtualPath, c.virtualPath);
            EXPECT_EQ(realPath, engine + c.realPath);
        } else {
            EXPECT_EQ(virtualPath, "untouched-v");
            EXPECT_EQ(realPath, "untouched-r");
        }
    }
}

TEST(ResolvePath, OutputsMayAliasTheInput) {
    std::string path = "gfx/a.png";
    std::string real;
    // The input is also the virtual output, so the real path must not be built from the text after
    // it has been replaced.
    ASSERT_TRUE(ResolvePath(path, path, real));
    EXPECT_EQ(path, "/data/gfx/a.png");
    EXPECT_EQ(real, DataDir() + "/gfx/a.png");
    std::string virtualPath;
    std::string same = "/engine/x";
    // Here the input doubles as the real output, and the virtual path must still receive the
    // original text.
    ASSERT_TRUE(ResolvePath(same, virtualPath, same));
    EXPECT_EQ(virtualPath, "/engine/x");
    EXPECT_EQ(same, EngineDir() + "/x");
}

TEST(NormalizePath, ReplacesOnSuccessOnly) {
    std::string path = "gfx\\a.png";
    EXPECT_TRUE(NormalizePath(path));
    EXPECT_EQ(path, "/data/gfx\\a.png");
    std::string bad = "../x";
    EXPECT_FALSE(NormalizePath(bad));
    EXPECT_EQ(bad, "../x");
    // An empty path is valid and names the data directory, without a trailing slash.
    std::string empty;
    EXPECT_TRUE(NormalizePath(empty));
    EXPECT_EQ(empty, "/data");
}

TEST(PathExists, FilesAndDirectoriesInsideTheTrees) {
    EXPECT_TRUE(PathExists("gfx/a.png"));
    EXPECT_TRUE(PathExists("/data/gfx/a.png"));
    EXPECT_TRUE(PathExists("gfx"));
    EXPECT_TRUE(PathExists(""));
    EXPECT_TRUE(PathExists("/data"));
    EXPECT_TRUE(PathExists("/common/system"));
    EXPECT_TRUE(PathExists("/engine/engine.cfg"));
    EXPECT_TRUE(PathExists("/engine"));
}

TEST(PathExists, MissingOrInvalidGiveFalse) {
    EXPECT_FALSE(PathExists("missing.txt"));
    EXPECT_FALSE(PathExists("nodir/missing.txt"));
    // A regular file stands where a directory is needed, and the next name is too long. The file
    // system reports errors for such paths, and these too must come out as a plain false.
    EXPECT_FALSE(PathExists("gfx/a.png/under-a-file"));
    EXPECT_FALSE(PathExists(std::string(5000, 'n')));  // name too long for the file system
    EXPECT_FALSE(PathExists("../outside.txt"));
    EXPECT_FALSE(PathExists("/engine/../outside.txt"));
    EXPECT_FALSE(PathExists(sandbox::Outside()));  // absolute real path under no root
}

TEST(Directories, DefaultsAndValues) {
    const std::string engine = EngineDir();
    struct Case {
        std::string value, dir;
    };
    // A relative value is joined to the engine directory with its backslashes converted. Unlike in
    // script paths, ".." is accepted here. An empty value falls back to common for both setters,
    // so SetDataDir("") gives engine/common and not engine/data.
    const Case cases[] = {
        {"", engine + "/common"},
        {"shared", engine + "/shared"},
        {"common", engine + "/common"},
        {"a\\b", engine + "/a/b"},
        {"../games/x", engine + "/../games/x"},
        // A path from the root directory is complete on this platform and taken as it is.
        {"/srv/shared", "/srv/shared"},
        {"/srv\\shared/", "/srv/shared/"},
        // A drive letter is an ordinary name here.
        {"D:\\shared", engine + "/D:/shared"},
    };
    for (const Case& c : cases) {
        SetCommonDir(c.value);
        EXPECT_EQ(CommonDir(), c.dir) << "value '" << c.value << "'";
        SetDataDir(c.value);
        EXPECT_EQ(DataDir(), c.dir) << "value '" << c.value << "'";
    }
    // Later tests resolve against these directories, so the sandbox values must be set again.
    SetCommonDir("common");
    SetDataDir("data");
    EXPECT_EQ(CommonDir(), engine + "/common");
    EXPECT_EQ(DataDir(), engine + "/data");
}

TEST(EnterDirectory, ChangesTheCurrentDirectoryButNotEngineDir) {
    // A copy, so that the comparison after the change of directory is against the earlier value.
    const std::string engine = EngineDir();
    EXPECT_FALSE(EnterDirectory(""));
    EXPECT_FALSE(EnterDirectory("no-such-dir"));
    EXPECT_FALSE(EnterDirectory("engine.cfg"));  // a file
    // A C call would stop at the NUL and enter "data", which exists, so the whole string has to be
    // refused.
    EXPECT_FALSE(EnterDirectory(std::string("data\0gfx", 8)));
    ASSERT_TRUE(EnterDirectory("data/gfx"));
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    EXPECT_EQ(std::string(cwd), engine + "/data/gfx");
    EXPECT_EQ(EngineDir(), engine);
    // Resolution uses the directory strings, never the current directory.
    std::string v, r;
    ASSERT_TRUE(ResolvePath("gfx/a.png", v, r));
    EXPECT_EQ(r, engine + "/data/gfx/a.png");
    // Goes back for the tests that follow, and shows that an absolute path is accepted too.
    ASSERT_TRUE(EnterDirectory(engine));
}

}  // namespace
