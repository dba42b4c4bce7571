/*
 * Exercises an in-memory stream whose bytes, size, capacity, position and eof flag are separate
 * pieces of state that each operation may change or must leave alone. Tests usually load bytes
 * with Fill, which rewinds, then drive the stream and compare the content through Bytes. Capacity
 * grows to powers of two up to 2^30, and a request beyond that throws without altering the blob.
 * The position may lie past the size, and eof is raised by a read that comes up short and lowered
 * by a seek.
 */
#include "io/blob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "core/out_of_memory.h"

namespace {

// Owns the creator's reference for the length of a test.
struct BlobHolder {
    Blob* blob;
    // release() detaches the pointer without dropping the count, so the blob stays at one
    // reference and the destructor's unref is its match.
    explicit BlobHolder(int32_t size = 0) : blob(NewBlob(size).release()) {}
    ~BlobHolder() { blob->unref(); }
    Blob* operator->() const { return blob; }
};

// Overwrites from the start without truncating, so longer earlier content would keep its tail. A
// failed ASSERT here returns from Fill only; the calling test carries on.
void Fill(Blob* blob, const std::string& bytes) {
    ASSERT_TRUE(blob->seek(0, IStream::BEG));
    ASSERT_EQ(blob->write(bytes.data(), static_cast<int32_t>(bytes.size())), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(blob->seek(0, IStream::BEG));
}

// The explicit length keeps embedded NUL bytes in the copy.
std::string Bytes(const Blob* blob) {
    return std::string(reinterpret_cast<const char*>(blob->data()), static_cast<size_t>(blob->size()));
}

TEST(Blob, NewBlobSizes) {
    // Capacity is the smallest power of two that holds the size: 5 gives 8, 1025 gives 2048. Size
    // 0 allocates nothing, which is why data() is null for that row alone.
    const struct {
        int32_t size, capacity;
    } cases[] = {{0, 0}, {1, 1}, {3, 4}, {4, 4}, {5, 8}, {8, 8}, {9, 16}, {100, 128}, {1000, 1024}, {1025, 2048}};
    for (const auto& c : cases) {
        BlobHolder b(c.size);
        EXPECT_EQ(b->size(), c.size);
        EXPECT_EQ(b->capacity(), c.capacity) << "size " << c.size;
        EXPECT_EQ(b->tell(), 0);
        EXPECT_FALSE(b->eof());
        EXPECT_EQ(b->data() == nullptr, c.size == 0);
        EXPECT_EQ(b->refCount(), 1);
    }
}

TEST(Blob, InterfaceConstants) {
    BlobHolder b;
    EXPECT_TRUE(b->isOpen());
    EXPECT_TRUE(b->isReadable());
    EXPECT_TRUE(b->isWriteable());
    EXPECT_TRUE(b->flush());
    EXPECT_FALSE(b->close());
    // Still fully usable after close.
    EXPECT_EQ(b->write("ab", 2), 2);
    EXPECT_EQ(b->size(), 2);
}

TEST(Blob, WritesGrowByPowersOfTwo) {
    BlobHolder b;
    // Each row is the count to write, then the size and capacity expected afterwards. Going from 3
    // to 4 bytes fits exactly and keeps capacity 4; the fifth byte doubles it to 8, and the ninth
    // makes it 16.
    const struct {
        int32_t count, size, capacity;
    } steps[] = {{1, 1, 1}, {2, 3, 4}, {1, 4, 4}, {1, 5, 8}, {4, 9, 16}, {0, 9, 16}};
    const char bytes[4] = {'a', 'b', 'c', 'd'};
    for (const auto& s : steps) {
        EXPECT_EQ(b->write(bytes, s.count), s.count);
        EXPECT_EQ(b->size(), s.size);
        EXPECT_EQ(b->capacity(), s.capacity);
        EXPECT_EQ(b->tell(), s.size);
    }
    // The pieces written are "a", "ab", "a", "a" and "abcd"; the final write of zero bytes adds
    // nothing.
    EXPECT_EQ(Bytes(b.blob), "aabaaabcd");
}

TEST(Blob, GrowNeverShrinksOrChangesContent) {
    BlobHolder b;
    Fill(b.blob, "xyz");
    b->seek(2, IStream::BEG);
    GrowBlob(b.blob, 100);
    EXPECT_EQ(b->capacity(), 128);
    EXPECT_EQ(Bytes(b.blob), "xyz");
    EXPECT_EQ(b->tell(), 2);
    // Requests at or below the current capacity, zero and negative ones included, do nothing.
    GrowBlob(b.blob, 5);
    GrowBlob(b.blob, 0);
    GrowBlob(b.blob, -7);
    EXPECT_EQ(b->capacity(), 128);
    EXPECT_EQ(b->size(), 3);
}

TEST(Blob, ReadUpToTheEnd) {
    BlobHolder b;
    Fill(b.blob, "abcd");
    char out[16] = {};
    EXPECT_EQ(b->read(out, 4), 4);
    EXPECT_EQ(std::string(out, 4), "abcd");
    // Reaching the end exactly does not raise eof. Only the next read, which wants a byte and
    // finds none, does.
    EXPECT_FALSE(b->eof());
    EXPECT_EQ(b->read(out, 1), 0);
    EXPECT_TRUE(b->eof());

    BlobHolder fresh;
    Fill(fresh.blob, "abcd");
    // Asking for 10 with 4 left delivers the 4 and raises eof in the same call.
    EXPECT_EQ(fresh->read(out, 10), 4);
    EXPECT_TRUE(fresh->eof());
    EXPECT_EQ(fresh->tell(), 4);
}

TEST(Blob, ReadOfZeroChangesNothing) {
    BlobHolder b;
    Fill(b.blob, "abcd");
    char out[1];
    EXPECT_EQ(b->read(out, 0), 0);
    EXPECT_EQ(b->tell(), 0);
    EXPECT_FALSE(b->eof());
}

TEST(Blob, EofStaysUntilSeekEvenAfterGrowing) {
    BlobHolder b;
    Fill(b.blob, "ab");
    char out[4];
    EXPECT_EQ(b->read(out, 4), 2);
    ASSERT_TRUE(b->eof());
    EXPECT_EQ(b->write("cd", 2), 2);  // at the end: grows
    EXPECT_EQ(b->size(), 4);
    EXPECT_TRUE(b->eof());             // write leaves the flag
    // The write left the position at 4, so the new bytes can only be read after going back to 2.
    ASSERT_TRUE(b->seek(2, IStream::BEG));
    EXPECT_FALSE(b->eof());
    EXPECT_EQ(b->read(out, 2), 2);
    EXPECT_EQ(std::string(out, 2), "cd");
}

TEST(Blob, Seek) {
    BlobHolder b;
    Fill(b.blob, "abcd");
    // Targets from 0 to the size, 4, are valid, both ends included. From position 1, CUR with 2
    // lands on 3, while END with 1 would be 5 and is refused, leaving the position at 1. The two
    // extreme offsets show that the sum must not wrap: 1 plus the largest int32_t does not fit in
    // 32 bits.
    const struct {
        int32_t start, offset, origin;
        bool ok;
        int32_t position;
    } cases[] = {
        {1, 0, IStream::END, true, 4},   {1, 1, IStream::END, false, 1},  {1, -4, IStream::END, true, 0},
        {1, -5, IStream::END, false, 1}, {1, 4, IStream::BEG, true, 4},   {1, 5, IStream::BEG, false, 1},
        {1, -1, IStream::BEG, false, 1}, {1, 2, IStream::CUR, true, 3},   {1, -1, IStream::CUR, true, 0},
        {1, -2, IStream::CUR, false, 1}, {1, 4, IStream::CUR, false, 1},  {1, 0, 3, false, 1},
        {1, 0, -1, false, 1},
        {1, std::numeric_limits<int32_t>::max(), IStream::CUR, false, 1},
        {1, std::numeric_limits<int32_t>::min(), IStream::END, false, 1},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(b->seek(c.start, IStream::BEG));
        char out[8];
        b->seek(0, IStream::END);
        b->read(out, 1);  // sets eof; every seek must clear it
        ASSERT_TRUE(b->eof());
        ASSERT_TRUE(b->seek(c.start, IStream::BEG));
        b->read(out, 0);
        EXPECT_EQ(b->seek(c.offset, c.origin), c.ok) << c.offset << "," << c.origin;
        EXPECT_EQ(b->tell(), c.position) << c.offset << "," << c.origin;
        EXPECT_FALSE(b->eof());
    }
}

TEST(Blob, FailedSeekClearsEof) {
    BlobHolder b;
    Fill(b.blob, "ab");
    char out[4];
    b->read(out, 4);
    ASSERT_TRUE(b->eof());
    // Origin 3 is not a valid one, yet the flag is lowered even though the seek reports failure.
    EXPECT_FALSE(b->seek(0, 3));
    EXPECT_FALSE(b->eof());
}

TEST(Blob, PositionBeyondSizeAfterShrinking) {
    BlobHolder b;
    Fill(b.blob, "abcdefgh");
    ASSERT_TRUE(b->seek(6, IStream::BEG));
    // Shrinking touches only the size: the buffer stays at 8 and the position at 6, now past the
    // end.
    b->setSize(2);
    EXPECT_EQ(b->capacity(), 8);
    EXPECT_EQ(b->tell(), 6);
    char out[4];
    EXPECT_EQ(b->read(out, 1), 0);
    EXPECT_TRUE(b->eof());
    // The write lands at position 6, not at the size, so the new size is 6 + 2 = 8. Bytes 2 to 5
    // are left unchecked below.
    EXPECT_EQ(b->write("XY", 2), 2);
    EXPECT_EQ(b->size(), 8);
    EXPECT_EQ(b->tell(), 8);
    EXPECT_EQ(std::memcmp(b->data(), "ab", 2), 0);
    EXPECT_EQ(std::memcmp(b->data() + 6, "XY", 2), 0);
}

TEST(Blob, ReleaseBufferKeepsPositionAndEof) {
    BlobHolder b;
    Fill(b.blob, "abc");
    char out[8];
    b->read(out, 8);
    b->releaseBuffer();
    EXPECT_EQ(b->data(), nullptr);
    EXPECT_EQ(b->capacity(), 0);
    EXPECT_EQ(b->size(), 0);
    EXPECT_EQ(b->tell(), 3);
    EXPECT_TRUE(b->eof());
    // The position is still 3 over an empty blob, so one byte makes the size 4 and allocates a
    // buffer again.
    EXPECT_EQ(b->write("z", 1), 1);
    EXPECT_EQ(b->size(), 4);
    EXPECT_EQ(b->data()[3], 'z');
}

TEST(Blob, WriteFromItsOwnBytesSurvivesGrowing) {
    BlobHolder b;
    Fill(b.blob, "abcd");
    ASSERT_TRUE(b->seek(0, IStream::END));
    EXPECT_EQ(b->write(b->data(), b->size()), 4);  // capacity 4 -> 8 moves the buffer
    EXPECT_EQ(Bytes(b.blob), "abcdabcd");
    ASSERT_TRUE(b->seek(1, IStream::BEG));
    // Bytes 0 to 2 go to 1 to 3, so the copy must tolerate overlap. A plain forward byte copy
    // would smear the first byte and give "aaaaabcd".
    EXPECT_EQ(b->write(b->data(), 3), 3);  // overlapping, in place
    EXPECT_EQ(Bytes(b.blob), "aabcabcd");
}

TEST(Blob, MoreThanTwoToTheThirtyIsOutOfMemory) {
    BlobHolder b;
    Fill(b.blob, "abc");
    b->seek(1, IStream::BEG);
    const int64_t limit = int64_t(1) << 30;
    // 2^40 needs a 64-bit parameter: cut to 32 bits it would be 0, a request that silently
    // succeeds.
    for (int64_t n : {limit + 1, int64_t(std::numeric_limits<int32_t>::max()), int64_t(1) << 40}) {
        try {
            GrowBlob(b.blob, n);
            ADD_FAILURE() << "no failure for " << n;
        } catch (const std::bad_alloc& e) {
            EXPECT_STREQ(e.what(), "Out of memory");
        }
    }
    // A write whose end passes the limit fails before it reads the source.
    const char byte = 'x';
    // From position 1 the end would be 2^31, one more than int32_t holds, so the limit check has
    // to use wider arithmetic.
    EXPECT_THROW(b->write(&byte, std::numeric_limits<int32_t>::max()), OutOfMemory);
    EXPECT_THROW(NewBlob(int32_t(limit) + 1), OutOfMemory);
    EXPECT_THROW(b->setSize(std::numeric_limits<int32_t>::max()), OutOfMemory);
    // The blob is as it was.
    EXPECT_EQ(Bytes(b.blob), "abc");
    EXPECT_EQ(b->capacity(), 4);
    EXPECT_EQ(b->tell(), 1);
}

TEST(Blob, ReferenceCounting) {
    // No BlobHolder here, because the test drops the last reference itself and a holder would drop
    // it again.
    Blob* b = NewBlob(4).release();
    EXPECT_EQ(b->refCount(), 1);
    b->ref();
    EXPECT_EQ(b->refCount(), 2);
    b->unref();
    EXPECT_EQ(b->refCount(), 1);
    b->unref();  // destroyed; the sanitizer build checks nothing leaks or is used after
}

}  // namespace
