/*
 * Checks Log and the LogMessage builder by writing lines and reading the files back, mostly while
 * the Log is still open, so the tests also depend on each line being flushed as it is written.
 * They cover the level prefixes, the maximum level, the copy and list of error lines, and what
 * opening, reopening or failing to open a file does. LogFixture supplies a Log already open on a
 * file in a temporary directory.
 */
#include "core/log.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

using testing_support::ReadFile;
using testing_support::TempDir;

namespace {

// The member order matters: path is built from dir, so dir comes first. Destruction runs in
// reverse, so log is gone before the directory object is.
struct LogFixture : ::testing::Test {
    TempDir dir;
    std::string path = dir.at("engine.log");
    Log log;
    void SetUp() override { log.open(path); }
};

// The names are padded to seven characters and followed by a colon and a space, which makes 7 + 2
// = 9 and lines the messages up.
TEST_F(LogFixture, EveryLevelHasItsNineCharacterPrefix) {
    log.write(Info, "a");
    log.write(Warning, "b");
    log.write(Error, "c");
    log.write(Debug, "d");
    EXPECT_EQ(ReadFile(path), "Info   : a\nWarning: b\nError  : c\nDebug  : d\n");
}

// The maximum is only an upper bound. Level 7 is dropped at 3 and passes at 10, while -1 lies
// below the bound and passes; neither has a prefix to write.
TEST_F(LogFixture, LevelOutsideTheTableWritesTheMessageWithoutPrefix) {
    log.write(7, "dropped");  // above the default maximum of 3
    log.setMaxLevel(10);
    log.write(7, "seven");
    log.write(-1, "minus");
    EXPECT_EQ(ReadFile(path), "seven\nminus\n");
}

// The LogMessage temporary is destroyed at the end of its statement, so the whole line has to be
// in the file by the next one.
TEST_F(LogFixture, EachLineReachesTheFileAtOnce) {
    LogMessage(&log) << "first";
    EXPECT_EQ(ReadFile(path), "Info   : first\n");  // the Log is still open here
    LogMessage(&log, Error) << "second";
    EXPECT_EQ(ReadFile(path), "Info   : first\nError  : second\n");
}

TEST_F(LogFixture, FormatDirectivesAreWrittenLiterally) {
    LogMessage(&log) << "100%s %d %n %%";
    EXPECT_EQ(ReadFile(path), "Info   : 100%s %d %n %%\n");
}

// The prefix belongs to the message, not to the line: one message with a newline inside gets one
// prefix.
TEST_F(LogFixture, EmbeddedNewlineGivesASecondLineWithoutPrefix) {
    LogMessage(&log, Error) << "one\ntwo";
    EXPECT_EQ(ReadFile(path), "Error  : one\ntwo\n");
}

TEST_F(LogFixture, MessageBuilderFormatsNumbersPlainly) {
    LogMessage(&log) << "n=" << 42 << " neg=" << -7 << " s=" << std::string("str") << " c=" << 'x';
    EXPECT_EQ(ReadFile(path), "Info   : n=42 neg=-7 s=str c=x\n");
}

// The bound is inclusive: with a maximum of 1, Warning is still written, while Error and Debug are
// not.
TEST_F(LogFixture, MaxLevelDropsHigherLevels) {
    log.setMaxLevel(1);
    log.write(Info, "i");
    log.write(Warning, "w");
    log.write(Error, "e");
    log.write(Debug, "d");
    EXPECT_EQ(ReadFile(path), "Info   : i\nWarning: w\n");
}

// An error goes to three places: the log file, the copy stream and the list from errors(), which
// keeps the bare message without its prefix. The level check comes before all three, so "dropped"
// appears in none of them. "e3" is written after copying was switched off and is missing only from
// the copy.
TEST_F(LogFixture, ErrorLinesAreCopiedAndKept) {
    const std::string copyPath = dir.at("stderr");
    std::FILE* copy = std::fopen(copyPath.c_str(), "w");
    ASSERT_NE(copy, nullptr);
    log.copyErrorsTo(copy);
    log.write(Info, "i");
    log.write(Error, "e1");
    log.write(Warning, "w");
    log.write(Error, "e2 100%s");
    EXPECT_EQ(ReadFile(copyPath), "Error  : e1\nError  : e2 100%s\n");  // each copied at once
    log.setMaxLevel(Warning);
    log.write(Error, "dropped");
    // Copying is switched off before the stream is closed, so that the write of "e3" does not go
    // to a closed FILE.
    log.copyErrorsTo(nullptr);
    log.setMaxLevel(Debug);
    log.write(Error, "e3");
    std::fclose(copy);
    EXPECT_EQ(ReadFile(copyPath), "Error  : e1\nError  : e2 100%s\n");
    EXPECT_EQ(ReadFile(path), "Info   : i\nError  : e1\nWarning: w\nError  : e2 100%s\nError  : e3\n");
    EXPECT_EQ(log.errors(), (std::vector<std::string>{"e1", "e2 100%s", "e3"}));
}

// Copying and keeping errors does not depend on an open log file; the Info line still goes
// nowhere.
TEST(Log, ErrorLinesAreCopiedAndKeptWithoutAFile) {
    TempDir dir;
    const std::string copyPath = dir.at("stderr");
    std::FILE* copy = std::fopen(copyPath.c_str(), "w");
    ASSERT_NE(copy, nullptr);
    Log log;  // never opened
    log.copyErrorsTo(copy);
    log.write(Info, "i");
    log.write(Error, "e");
    std::fclose(copy);
    EXPECT_EQ(ReadFile(copyPath), "Error  : e\n");
    EXPECT_EQ(log.errors(), std::vector<std::string>{"e"});
}

// Opening another file leaves the earlier one as it was, with "old" in it. Going back to the first
// path empties it, even though nothing is written afterwards.
TEST_F(LogFixture, OpeningAgainTruncatesAndSwitchesFiles) {
    log.write(Info, "old");
    const std::string other = dir.at("other.log");
    log.open(other);
    log.write(Info, "new");
    EXPECT_EQ(ReadFile(path), "Info   : old\n");
    EXPECT_EQ(ReadFile(other), "Info   : new\n");
    log.open(path);
    EXPECT_EQ(ReadFile(path), "");
}

TEST_F(LogFixture, EmptyNameKeepsTheOpenFile) {
    log.open("");
    EXPECT_TRUE(log.isOpen());
    log.write(Info, "kept");
    EXPECT_EQ(ReadFile(path), "Info   : kept\n");
}

TEST(LogWithoutFile, UnopenableFileDropsEveryLineSilently) {
    TempDir dir;
    dir.makeDir("engine.log");  // a directory cannot be opened as a file, not even by root
    Log log;
    log.open(dir.at("engine.log"));
    EXPECT_FALSE(log.isOpen());
    log.write(Error, "dropped");
    LogMessage(&log) << "dropped too";
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(std::filesystem::is_directory(dir.at("engine.log")));
}

TEST(LogWithoutFile, ExistingFileIsReplaced) {
    TempDir dir;
    dir.writeFile("engine.log", "stale content from an earlier run\n");
    Log log;
    log.open(dir.at("engine.log"));
    log.write(Info, "fresh");
    EXPECT_EQ(ReadFile(dir.at("engine.log")), "Info   : fresh\n");
}

}  // namespace
