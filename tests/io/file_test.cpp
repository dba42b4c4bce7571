/*
 * Exercises a reference-counted file stream on real files, then the function that opens one by
 * virtual path. The fixture tests work in a temporary directory and often read the result back
 * separately, which shows when written bytes reach the disk: on flush, on close, on reopening or
 * on the last unref. The OpenFile tests use the configured data and common directories instead,
 * and rely on gfx/a.png holding the three bytes "png". Failure is reported by return value
 * throughout: false, -1 or a null reference.
 */
#include "io/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "io/paths.h"
#include "sandbox.h"
#include "temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

struct FileHolder {
    File* file;
    FileHolder() : file(new File()) {}
    // Takes over the reference held by f. It may be null, since OpenFile returns null on failure,
    // hence the check in the destructor.
    explicit FileHolder(Ref<File> f) : file(f.release()) {}
    ~FileHolder() {
        if (file) file->unref();
    }
    File* operator->() const { return file; }
};

// GoogleTest builds a new fixture for each test, so file names can be reused between tests without
// clashing.
struct FileTest : ::testing::Test {
    TempDir dir;
};

TEST_F(FileTest, NewFileIsClosed) {
    FileHolder f;
    EXPECT_FALSE(f->isOpen());
    EXPECT_FALSE(f->isReadable());
    EXPECT_FALSE(f->isWriteable());
    EXPECT_EQ(f->mode(), -1);
    EXPECT_EQ(f->getName(), "");
    EXPECT_EQ(f->refCount(), 1);
}

TEST_F(FileTest, ModesAndDirections) {
    dir.writeFile("in.bin", "data");
    const struct {
        int32_t mode;
        bool readable, writeable;
    } cases[] = {{File::IN, true, false}, {File::OUT, false, true}, {File::APPEND, false, true}};
    for (const auto& c : cases) {
        FileHolder f;
        // The OUT case creates out.bin, and the APPEND case then opens that same file.
        ASSERT_TRUE(f->open(c.mode, dir.at(c.mode == File::IN ? "in.bin" : "out.bin"))) << c.mode;
        EXPECT_TRUE(f->isOpen());
        EXPECT_EQ(f->isReadable(), c.readable);
        EXPECT_EQ(f->isWriteable(), c.writeable);
        EXPECT_EQ(f->mode(), c.mode);
        char buffer[4] = {};
        if (c.readable) {
            // The wrong direction gives -1, which keeps it apart from 0, the answer for an empty
            // transfer or the end of the file.
            EXPECT_EQ(f->write("x", 1), -1);
        } else {
            EXPECT_EQ(f->read(buffer, 1), -1);
        }
    }
}

TEST_F(FileTest, OpenFailures) {
    FileHolder f;
    dir.writeFile("a.txt", "a");
    // The file exists, so only the mode can be the cause of these two failures.
    EXPECT_FALSE(f->open(3, dir.at("a.txt")));
    EXPECT_FALSE(f->open(-1, dir.at("a.txt")));
    EXPECT_FALSE(f->isOpen());
    EXPECT_FALSE(f->open(File::IN, dir.at("missing.txt")));
    EXPECT_FALSE(f->open(File::IN, ""));
    EXPECT_FALSE(f->open(File::OUT, dir.at("no-dir/x.txt")));
    EXPECT_FALSE(f->open(File::IN, dir.path()));  // a directory is not a file
    EXPECT_FALSE(f->open(File::OUT, dir.path()));
    EXPECT_FALSE(f->isOpen());
    EXPECT_EQ(f->mode(), -1);
    // A failed open for reading must not create the file.
    EXPECT_FALSE(std::filesystem::exists(dir.at("missing.txt")));
}

TEST_F(FileTest, ReadIsByteExact) {
    // The length is passed because the literal holds a NUL that would otherwise end the string
    // early. The line ending and the 0x1a byte are ones that a text-mode stream may translate or
    // take as the end on some platforms.
    const std::string bytes("a\r\nb\0c\x1a\xff", 8);
    dir.writeFile("bin", bytes);
    FileHolder f;
    ASSERT_TRUE(f->open(File::IN, dir.at("bin")));
    EXPECT_EQ(f->getName(), dir.at("bin"));
    char buffer[16];
    EXPECT_EQ(f->read(buffer, 0), 0);
    EXPECT_FALSE(f->eof());
    EXPECT_EQ(f->read(buffer, 8), 8);
    EXPECT_EQ(std::string(buffer, 8), bytes);
    EXPECT_FALSE(f->eof());  // the end has been reached but not yet passed
    EXPECT_EQ(f->read(buffer, 4), 0);
    EXPECT_TRUE(f->eof());
    EXPECT_TRUE(f->seek(0, IStream::BEG));
    EXPECT_FALSE(f->eof());
    // Asking for 16 finds only 8, so this single short read raises eof.
    EXPECT_EQ(f->read(buffer, 16), 8);
    EXPECT_TRUE(f->eof());
}

TEST_F(FileTest, SeekAndTell) {
    dir.writeFile("s", "0123456789");
    FileHolder f;
    ASSERT_TRUE(f->open(File::IN, dir.at("s")));
    EXPECT_EQ(f->tell(), 0);
    // With 10 bytes, 3 back from the end is 7, and 2 back from there is 5.
    EXPECT_TRUE(f->seek(-3, IStream::END));
    EXPECT_EQ(f->tell(), 7);
    EXPECT_TRUE(f->seek(-2, IStream::CUR));
    EXPECT_EQ(f->tell(), 5);
    EXPECT_TRUE(f->seek(20, IStream::BEG));  // past the end is allowed
    EXPECT_EQ(f->tell(), 20);
    EXPECT_FALSE(f->seek(-1, IStream::BEG));
    EXPECT_FALSE(f->seek(0, 3));
    EXPECT_FALSE(f->seek(0, -1));
    char c;
    // The refused seeks above leave the file usable.
    ASSERT_TRUE(f->seek(4, IStream::BEG));
    EXPECT_EQ(f->read(&c, 1), 1);
    EXPECT_EQ(c, '4');
}

TEST_F(FileTest, WriteTruncatesAndAppendAppends) {
    dir.writeFile("w", "old contents");
    {
        FileHolder f;
        ASSERT_TRUE(f->open(File::OUT, dir.at("w")));
        EXPECT_EQ(f->write("new", 3), 3);
        EXPECT_EQ(f->write("x", 0), 0);
        // The file is still open here, so the bytes must be flushed before a separate read can be
        // sure to see them.
        EXPECT_TRUE(f->flush());
        EXPECT_EQ(ReadFile(dir.at("w")), "new");
    }
    {
        FileHolder f;
        ASSERT_TRUE(f->open(File::APPEND, dir.at("w")));
        // The seek succeeds, but it does not decide where the next write goes.
        EXPECT_TRUE(f->seek(0, IStream::BEG));
        EXPECT_EQ(f->write("+more", 5), 5);  // append mode always writes at the end
    }  // the last unref closes and flushes
    EXPECT_EQ(ReadFile(dir.at("w")), "new+more");
    {
        FileHolder f;
        ASSERT_TRUE(f->open(File::APPEND, dir.at("created")));
        EXPECT_EQ(f->write("c", 1), 1);
    }
    EXPECT_EQ(ReadFile(dir.at("created")), "c");
}

TEST_F(FileTest, ClosedFileAnswers) {
    dir.writeFile("c", "abc");
    FileHolder f;
    ASSERT_TRUE(f->open(File::IN, dir.at("c")));
    EXPECT_TRUE(f->close());
    EXPECT_FALSE(f->isOpen());
    // A closed file counts as at its end, so a loop that reads until eof stops.
    EXPECT_TRUE(f->eof());
    EXPECT_FALSE(f->flush());
    EXPECT_EQ(f->tell(), -1);
    EXPECT_FALSE(f->seek(0, IStream::BEG));
    char c;
    EXPECT_EQ(f->read(&c, 1), -1);
    EXPECT_EQ(f->write(&c, 1), -1);
    EXPECT_EQ(f->getName(), "");
    EXPECT_EQ(f->mode(), -1);
    // Closing again is harmless and still reports success, unlike flush and seek on a closed file.
    EXPECT_TRUE(f->close());
}

TEST_F(FileTest, OpenClosesTheOpenFileFirst) {
    dir.writeFile("one", "1");
    dir.writeFile("two", "2");
    FileHolder f;
    // This file is left open with a byte written, so the next open has something to close and
    // flush.
    ASSERT_TRUE(f->open(File::OUT, dir.at("three")));
    ASSERT_EQ(f->write("3", 1), 1);
    ASSERT_TRUE(f->open(File::IN, dir.at("two")));
    EXPECT_EQ(ReadFile(dir.at("three")), "3");  // flushed by the implicit close
    char c;
    EXPECT_EQ(f->read(&c, 1), 1);
    EXPECT_EQ(c, '2');
    EXPECT_FALSE(f->open(File::IN, dir.at("missing")));
    EXPECT_FALSE(f->isOpen());  // the earlier file is closed even when the new open fails
}

TEST(OpenFile, ByVirtualPath) {
    FileHolder f(OpenFile("gfx/a.png", File::IN));
    // Stops the test before the null pointer is used; the holder's destructor copes with null.
    ASSERT_NE(f.file, nullptr);
    // A relative path is taken to be under /data, and the name gets that prefix.
    EXPECT_EQ(f->getName(), "/data/gfx/a.png");
    EXPECT_EQ(f->refCount(), 1);
    char buffer[8];
    EXPECT_EQ(f->read(buffer, 8), 3);
    EXPECT_EQ(std::string(buffer, 3), "png");

    // The backslash works as a separator when the file is looked up.
    FileHolder raw(OpenFile("/data/gfx\\a.png", File::IN));
    ASSERT_NE(raw.file, nullptr);
    EXPECT_EQ(raw->getName(), "/data/gfx\\a.png");  // the name keeps what the script wrote

    FileHolder out(OpenFile("/common/system/new.txt", File::OUT));
    ASSERT_NE(out.file, nullptr);
    // The name must be checked before close, which empties it.
    EXPECT_EQ(out->getName(), "/common/system/new.txt");
    EXPECT_EQ(out->write("n", 1), 1);
    EXPECT_TRUE(out->close());
    EXPECT_EQ(ReadFile(CommonDir() + "/system/new.txt"), "n");
}

TEST(OpenFile, FailuresGiveNull) {
    EXPECT_EQ(OpenFile("missing.txt", File::IN), nullptr);
    // The file exists, so it is the unknown mode that is refused.
    EXPECT_EQ(OpenFile("gfx/a.png", 7), nullptr);
    EXPECT_EQ(OpenFile("/data", File::IN), nullptr);  // a directory
    EXPECT_EQ(OpenFile("../outside.txt", File::IN), nullptr);
    // Opening for output creates a file but not its parent directories, as the next check
    // confirms.
    EXPECT_EQ(OpenFile("nodir/new.txt", File::OUT), nullptr);
    EXPECT_FALSE(std::filesystem::exists(DataDir() + "/nodir"));
}

}  // namespace
