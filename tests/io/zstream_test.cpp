/*
 * Tests a zlib stream object by compressing and decompressing through one shared stream and one
 * shared output blob. Each call leaves just its own output in the blob, so the helpers copy the
 * blob after the main call and again after the finish call, then join the parts. Finishing returns
 * the stream to Idle, which lets one test run several streams in a row. The remaining cases cover
 * chunk sizes, damaged or cut input, aliasing and the blob size limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "io/blob.h"
#include "io/zstream.h"
#include "zlib_zeros.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Contents(Blob* blob) { return Bytes(blob->data(), blob->data() + blob->size()); }

// GoogleTest builds a new fixture for each test, so a chunk size or unfinished stream never
// carries over to the next one.
struct ZStreamCodec : ::testing::Test {
    Ref<ZStream> z = Ref<ZStream>::adopt(new ZStream());
    Ref<Blob> out = NewBlob(0);

    Bytes compress(const Bytes& input) {
        Bytes all;
        // EXPECT rather than ASSERT, because ASSERT macros return without a value and this helper
        // returns Bytes.
        EXPECT_TRUE(z->CompressInto(input.data(), int32_t(input.size()), out.get()));
        all = Contents(out.get());
        EXPECT_TRUE(z->FinishInto(out.get()));
        Bytes tail = Contents(out.get());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    }
    // Mirrors compress. Both calls must succeed even for truncated input, so callers compare the
    // returned bytes to see how much was recovered.
    Bytes decompress(const Bytes& input) {
        Bytes all;
        EXPECT_TRUE(z->DecompressInto(input.data(), int32_t(input.size()), out.get()));
        all = Contents(out.get());
        EXPECT_TRUE(z->FinishInto(out.get()));
        Bytes tail = Contents(out.get());
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    }
};

// Text that compresses, long enough to fill many chunks either way.
Bytes SampleText(size_t length) {
    Bytes text;
    // A fixed seed makes equal lengths give equal text, which the byte-for-byte comparisons need.
    uint32_t x = 12345;
    while (text.size() < length) {
        // Unsigned arithmetic wraps modulo 2^32. The word is picked from bit 16 upwards because
        // the low bits of such a generator repeat quickly.
        x = x * 1103515245u + 12345u;
        const char* words[] = {"sprite ", "texture ", "sound ", "joystick ", "frame "};
        for (const char* c = words[(x >> 16) % 5]; *c; ++c) text.push_back(uint8_t(*c));
    }
    // The last word may run past the requested length, so the text is cut to the exact size.
    text.resize(length);
    return text;
}

TEST_F(ZStreamCodec, ChunkSizeDefaultsTo512AndIgnoresTinySizes) {
    EXPECT_EQ(z->chunkSize(), 512);
    // A rejected size leaves the old value in place: 16 keeps 512, while 64 and 32 are both taken.
    z->setChunkSize(16);
    EXPECT_EQ(z->chunkSize(), 512);
    z->setChunkSize(64);
    EXPECT_EQ(z->chunkSize(), 64);
    z->setChunkSize(32);
    EXPECT_EQ(z->chunkSize(), 32);
}

TEST_F(ZStreamCodec, FinishWithoutStreamFails) {
    EXPECT_FALSE(z->FinishInto(out.get()));
    EXPECT_EQ(z->mode(), ZStream::Idle);
}

TEST_F(ZStreamCodec, HelloRoundTripsWithDefaultHeader) {
    Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    Bytes packed = compress(hello);
    ASSERT_GE(packed.size(), 2u);
    // 120 and 156 are 0x78 0x9C, the zlib header for a 32 KiB window and the default compression
    // level.
    EXPECT_EQ(packed[0], 120);
    EXPECT_EQ(packed[1], 156);
    EXPECT_EQ(z->mode(), ZStream::Idle);
    EXPECT_EQ(decompress(packed), hello);
}

TEST_F(ZStreamCodec, SmallChunksGiveTheSameBytes) {
    Bytes text = SampleText(200000);
    Bytes big = compress(text);
    z->setChunkSize(32);
    // The chunk size may change how often output is collected, but not the compressed bytes.
    EXPECT_EQ(compress(text), big);
    EXPECT_EQ(decompress(big), text);
}

TEST_F(ZStreamCodec, InputFedInPiecesIsOneStream) {
    Bytes text = SampleText(50000), packed;
    for (size_t at = 0; at < text.size(); at += 7000) {
        // 50000 bytes make seven pieces of 7000 and a last one of 1000.
        size_t n = std::min<size_t>(7000, text.size() - at);
        ASSERT_TRUE(z->CompressInto(text.data() + at, int32_t(n), out.get()));
        Bytes part = Contents(out.get());
        packed.insert(packed.end(), part.begin(), part.end());
    }
    ASSERT_TRUE(z->FinishInto(out.get()));
    Bytes tail = Contents(out.get());
    packed.insert(packed.end(), tail.begin(), tail.end());
    EXPECT_EQ(decompress(packed), text);
}

TEST_F(ZStreamCodec, GarbageFailsThenFinishMakesIdle) {
    // The low four bits of 0xAB are 11, but a zlib header needs 8 there, so decoding fails at the
    // header.
    Bytes garbage(1000, 0xAB);
    EXPECT_FALSE(z->DecompressInto(garbage.data(), int32_t(garbage.size()), out.get()));
    // A failed call does not reset the mode; the finish call does.
    EXPECT_EQ(z->mode(), ZStream::Decompressing);
    EXPECT_TRUE(z->FinishInto(out.get()));
    EXPECT_EQ(z->mode(), ZStream::Idle);
}

TEST_F(ZStreamCodec, TruncatedStreamFinishesWithWhatItHas) {
    Bytes text = SampleText(20000);
    Bytes packed = compress(text);
    packed.resize(packed.size() / 2);
    Bytes got = decompress(packed);
    EXPECT_LT(got.size(), text.size());
    // What was decoded before the cut must be an exact prefix of the text.
    EXPECT_TRUE(std::equal(got.begin(), got.end(), text.begin()));
}

TEST_F(ZStreamCodec, DataAfterTheStreamEndIsIgnored) {
    Bytes text = SampleText(3000);
    Bytes packed = compress(text);
    Bytes withTrailer = packed;
    withTrailer.insert(withTrailer.end(), 5000, 0x55);
    EXPECT_EQ(decompress(withTrailer), text);
    // A later call before finish adds nothing either.
    ASSERT_TRUE(z->DecompressInto(packed.data(), int32_t(packed.size()), out.get()));
    ASSERT_TRUE(z->DecompressInto(packed.data(), int32_t(packed.size()), out.get()));
    EXPECT_EQ(out->size(), 0);
    EXPECT_TRUE(z->FinishInto(out.get()));
}

TEST_F(ZStreamCodec, InputBlobMayAlsoBeTheOutput) {
    Bytes text = SampleText(10000);
    Ref<Blob> same = NewBlob(int32_t(text.size()));
    std::copy(text.begin(), text.end(), same->data());
    // The input pointer and size describe the blob being written, so the call must not overwrite
    // or move input it has yet to read.
    ASSERT_TRUE(z->CompressInto(same->data(), same->size(), same.get()));
    Bytes packed = Contents(same.get());
    ASSERT_TRUE(z->FinishInto(out.get()));
    Bytes tail = Contents(out.get());
    packed.insert(packed.end(), tail.begin(), tail.end());
    EXPECT_EQ(decompress(packed), text);
}

TEST_F(ZStreamCodec, SwitchingKindDiscardsTheRunningStream) {
    Bytes text = SampleText(1000);
    Bytes packed = compress(text);
    // This compression is left unfinished on purpose; the decompress call below must start afresh
    // and return none of its output.
    ASSERT_TRUE(z->CompressInto(text.data(), int32_t(text.size()), out.get()));
    EXPECT_EQ(z->mode(), ZStream::Compressing);
    EXPECT_EQ(decompress(packed), text);
}

// 2 GiB of zeros in 2 MB: the output of one call would pass the 2^30-byte blob limit. The
// call fails (the binding raises "Error decompressing") instead of growing the blob beyond
// the limit, which ended the game; finish then ends the stream without more output.
TEST_F(ZStreamCodec, OutputBeyondTheBlobLimitFailsTheCall) {
    // The cast comes before the shift because 1 << 31 does not fit in a 32-bit int. The result is
    // twice the 2^30 limit.
    const Bytes zeros = testing_support::ZlibOfZeros(int64_t(1) << 31);
    // The limit is approached once in small steps and once in steps of 1 MiB.
    for (int32_t chunk : {512, 1 << 20}) {
        SCOPED_TRACE(chunk);
        z->setChunkSize(chunk);
        EXPECT_FALSE(z->DecompressInto(zeros.data(), int32_t(zeros.size()), out.get()));
        EXPECT_LE(out->size(), Blob::kMaxCapacity);
        EXPECT_EQ(z->mode(), ZStream::Decompressing);
        EXPECT_FALSE(z->DecompressInto(zeros.data(), 100, out.get())) << "the stream went on";
        EXPECT_TRUE(z->FinishInto(out.get()));
        EXPECT_EQ(out->size(), 0);
        EXPECT_EQ(z->mode(), ZStream::Idle);
        // Both rounds share out, so its buffer is dropped before the next one fills it again.
        out->releaseBuffer();
    }
    Bytes hello = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_EQ(decompress(compress(hello)), hello) << "the object is usable again";
}

}  // namespace
