/*
 * Checks how StreamSoundIO presents a stream to libsndfile, using a blob of ten digits in which
 * each digit equals its own offset. Calls go through the static callback table, with the adapter
 * as user pointer, or straight to its methods; both move the blob's own position, which the tests
 * read back.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "audio/stream_sound_io.h"
#include "sound_files.h"

namespace {

class StreamSoundIOTest : public testing::Test {
protected:
    // The fixture takes over the blob's single reference as a raw pointer and TearDown drops it,
    // so the counts in the tests start from one.
    void SetUp() override { blob_ = sound_files::MakeBlob("0123456789").release(); }
    void TearDown() override { blob_->unref(); }
    Blob* blob_ = nullptr;
};

TEST_F(StreamSoundIOTest, HoldsOneReferenceToItsStream) {
    {
        StreamSoundIO io(blob_);
        EXPECT_EQ(blob_->refCount(), 2);
        EXPECT_EQ(io.stream(), blob_);
    }
    EXPECT_EQ(blob_->refCount(), 1);
}

TEST_F(StreamSoundIOTest, LengthLeavesThePositionAlone) {
    StreamSoundIO io(blob_);
    ASSERT_TRUE(blob_->seek(4, IStream::BEG));
    EXPECT_EQ(io.length(), 10);
    EXPECT_EQ(blob_->tell(), 4);
}

TEST_F(StreamSoundIOTest, SeeksFromEachOriginThroughTheCallbackTable) {
    StreamSoundIO io(blob_);
    SF_VIRTUAL_IO* callbacks = StreamSoundIO::callbacks();
    struct Case {
        sf_count_t offset;
        int whence;
        sf_count_t expected;  // the answer and the stream's position afterwards
    };
    // The order matters, as SEEK_CUR starts from the case before: 3, then 3 + 2 = 5, 10 - 1 = 9, 9
    // - 9 = 0, and last the end at 10.
    const Case cases[] = {
        {3, SEEK_SET, 3}, {2, SEEK_CUR, 5}, {-1, SEEK_END, 9}, {-9, SEEK_CUR, 0}, {0, SEEK_END, 10},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(callbacks->seek(c.offset, c.whence, &io), c.expected) << c.offset << " " << c.whence;
        EXPECT_EQ(callbacks->tell(&io), c.expected);
    }
}

TEST_F(StreamSoundIOTest, RefusedSeeksLeaveTheStreamWhereItWas) {
    StreamSoundIO io(blob_);
    ASSERT_EQ(io.seek(6, SEEK_SET), 6);
    const struct {
        sf_count_t offset;
        int whence;
    } refused[] = {
        {0, 3}, {0, -1}, {1, 7},                       // no such origin
        {sf_count_t(1) << 32, SEEK_SET},              // beyond 32 bits
        {-(sf_count_t(1) << 40), SEEK_CUR},
        {-1, SEEK_SET}, {11, SEEK_SET}, {1, SEEK_END},  // outside the stream
    };
    // Cut to 32 bits, both huge offsets would turn into 0 and pass as valid seeks, so the range
    // has to be checked before any narrowing.
    for (const auto& r : refused) {
        EXPECT_EQ(io.seek(r.offset, r.whence), -1) << r.offset << " " << r.whence;
        EXPECT_EQ(blob_->tell(), 6);
    }
}

TEST_F(StreamSoundIOTest, ReadsWhatIsThereAndNeverWrites) {
    StreamSoundIO io(blob_);
    SF_VIRTUAL_IO* callbacks = StreamSoundIO::callbacks();
    char buffer[16] = {};
    ASSERT_EQ(io.seek(2, SEEK_SET), 2);
    EXPECT_EQ(callbacks->read(buffer, 4, &io), 4);
    EXPECT_EQ(std::string(buffer, 4), "2345");
    EXPECT_EQ(callbacks->read(buffer, 16, &io), 4);  // only four are left
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_EQ(callbacks->read(buffer, 16, &io), 0);
    EXPECT_EQ(callbacks->read(buffer, 0, &io), 0);
    EXPECT_EQ(callbacks->read(buffer, -3, &io), 0);

    ASSERT_EQ(io.seek(0, SEEK_SET), 0);
    // The refused write must not move the position either: the next read still starts at 0.
    EXPECT_EQ(callbacks->write("xy", 2, &io), 0);
    EXPECT_EQ(callbacks->read(buffer, 2, &io), 2);
    EXPECT_EQ(std::string(buffer, 2), "01");
}

}  // namespace
