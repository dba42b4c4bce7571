// Little-endian payload fields written to and read from real blobs.
#include <gtest/gtest.h>
#include "io/blob.h"
#include "script/payload.h"

namespace {

TEST(Payload, WritesLittleEndianFieldsWithTheClassNameFirst) {
    Ref<Blob> blob = NewBlob(0);
    PayloadWriter out(blob.get());
    out.className("Rect");
    out.i32(-2);
    out.f32(1.5f);
    ASSERT_TRUE(out.ok());
    const uint8_t expected[] = {4, 0, 0, 0, 'R', 'e', 'c', 't', 0xFE, 0xFF, 0xFF, 0xFF,
                                0x00, 0x00, 0xC0, 0x3F};
    ASSERT_EQ(blob->size(), int32_t(sizeof expected));
    for (size_t i = 0; i < sizeof expected; ++i) EXPECT_EQ(blob->data()[i], expected[i]) << i;

    blob->seek(8, IStream::BEG);
    PayloadReader in(blob.get());
    EXPECT_EQ(in.i32(), -2);
    EXPECT_EQ(in.f32(), 1.5f);
    EXPECT_TRUE(in.ok());
}

TEST(Payload, ShortReadFailsAndStaysFailed) {
    Ref<Blob> blob = NewBlob(6);
    PayloadReader in(blob.get());
    in.u32();
    EXPECT_TRUE(in.ok());
    EXPECT_EQ(in.u32(), 0u);  // only 2 bytes left
    EXPECT_FALSE(in.ok());
    blob->seek(0, IStream::BEG);
    EXPECT_EQ(in.u32(), 0u);  // nothing more is read after a failure
    EXPECT_EQ(blob->tell(), 0);
}

// A stream that takes only a few bytes, as a full disk would.
class ShortStream : public RefImpl<IStream> {
public:
    explicit ShortStream(int32_t room) : room_(room) {}
    bool isOpen() override { return true; }
    bool isReadable() override { return false; }
    bool isWriteable() override { return true; }
    bool close() override { return true; }
    int32_t tell() override { return written; }
    bool seek(int32_t, int32_t) override { return false; }
    int32_t read(void*, int32_t) override { return -1; }
    int32_t write(const void*, int32_t size) override {
        ++calls;
        int32_t n = size < room_ - written ? size : room_ - written;
        written += n;
        return n;
    }
    bool flush() override { return true; }
    bool eof() override { return false; }
    int32_t written = 0;
    int32_t calls = 0;

private:
    int32_t room_;
};

TEST(Payload, ShortWriteStopsTheWriter) {
    Ref<ShortStream> stream = Ref<ShortStream>::adopt(new ShortStream(6));
    PayloadWriter out(stream.get());
    out.className("Vec2");  // 4 + 4 bytes: the name is cut short
    out.f32(1.0f);
    EXPECT_FALSE(out.ok());
    EXPECT_EQ(stream->calls, 2);  // the float is not attempted
    EXPECT_EQ(stream->written, 6);
}

}  // namespace
