/*
 * Checks that images survive the way from canvas to encoded bytes and back, and that damaged input
 * does not crash the loader. The tests climb in layers: StreamRWops alone on a MemoryStream, then
 * LoadImage and SaveImage on streams, then the calls that take a virtual path or a File and answer
 * with an ImageStatus. Encodings come mostly from image_fixtures, and the lossless ones are
 * compared byte for byte. A stream is read from where it stands, so a test that loads twice from
 * one seeks back first.
 */
#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/image_file.h"
#include "graphics/image_load_save.h"
#include "graphics/image_size.h"
#include "graphics/stream_rwops.h"
#include "io/blob.h"
#include "io/file.h"
#include "io/paths.h"
#include "image_fixtures.h"
#include "memory_stream.h"
#include "temp_dir.h"

namespace {

using namespace image_fixtures;
using testing_support::ReadFile;
using testing_support::TempDir;

// MemoryStream notes the origin of each seek it receives, even a refused one, so the list at the
// end shows exactly what the adapter passed on.
TEST(StreamRWops, ForwardsTheFourOperations) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream("0123456789"));
    {
        StreamRWops rw(s.get());
        EXPECT_EQ(2, s->refCount());  // held for the call
        char buf[4] = {};
        EXPECT_EQ(1u, SDL_RWread(rw.get(), buf, 4, 1));
        EXPECT_EQ(0, std::memcmp(buf, "0123", 4));
        // SDL_RWtell is a seek by 0 from the current position, which the adapter must answer
        // without a seek on the stream.
        EXPECT_EQ(4, SDL_RWtell(rw.get()));
        EXPECT_EQ(2, SDL_RWseek(rw.get(), 2, RW_SEEK_SET));
        EXPECT_EQ(5, SDL_RWseek(rw.get(), 3, RW_SEEK_CUR));
        EXPECT_EQ(8, SDL_RWseek(rw.get(), -2, RW_SEEK_END));
        EXPECT_EQ(-1, SDL_RWseek(rw.get(), -20, RW_SEEK_CUR));  // refused by the stream
        EXPECT_EQ(8, SDL_RWtell(rw.get()));
        // Objects count whole: 2 bytes left give no 4-byte object but two 1-byte ones.
        EXPECT_EQ(0u, SDL_RWread(rw.get(), buf, 4, 1));
        // The incomplete object still used up the last two bytes, so the position goes back before
        // they are read singly.
        EXPECT_EQ(8, SDL_RWseek(rw.get(), 8, RW_SEEK_SET));
        EXPECT_EQ(2u, SDL_RWread(rw.get(), buf, 1, 4));
        EXPECT_EQ(2u, SDL_RWwrite(rw.get(), "abcd", 2, 2));
        EXPECT_FALSE(rw.writeFailed());
        EXPECT_EQ(14, SDL_RWtell(rw.get()));
        EXPECT_EQ(-1, SDL_RWsize(rw.get()));
    }
    EXPECT_EQ(1, s->refCount());
    EXPECT_EQ("0123456789abcd", s->bytes());
    // The three origins arrive unchanged (BEG 0, CUR 1, END 2); tell never seeks.
    std::vector<int32_t> expected = {IStream::BEG, IStream::CUR, IStream::END, IStream::CUR,
                                     IStream::BEG};
    EXPECT_EQ(expected, s->origins);
}

TEST(StreamRWops, ShortReadsZeroWhatTheStreamDidNotSupply) {
    // Some decoders ignore the count; they must then see zeros, not what their buffer held.
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream("0123456789"));
    StreamRWops rw(s.get());
    std::string buffer(16, 'x');
    ASSERT_EQ(8, SDL_RWseek(rw.get(), 8, RW_SEEK_SET));
    // 16 bytes are asked for and 2 arrive: no object of 4 is complete, yet both bytes stay in the
    // buffer and the other 14 become zero.
    EXPECT_EQ(0u, SDL_RWread(rw.get(), &buffer[0], 4, 4));  // no whole object
    EXPECT_EQ(std::string("89") + std::string(14, '\0'), buffer);
    buffer.assign(16, 'x');
    EXPECT_EQ(0u, SDL_RWread(rw.get(), &buffer[0], 1, 16));  // at the end
    EXPECT_EQ(std::string(16, '\0'), buffer);
    EXPECT_EQ(2, rw.shortReads());
    ASSERT_EQ(7, SDL_RWseek(rw.get(), 7, RW_SEEK_SET));
    buffer.assign(16, 'x');
    // From position 7 three of four bytes arrive, which makes one object of 2; the fourth byte is
    // zeroed and the 12 beyond the request keep their x.
    EXPECT_EQ(1u, SDL_RWread(rw.get(), &buffer[0], 2, 2));  // one whole object of two
    EXPECT_EQ(std::string("789\0", 4) + std::string(12, 'x'), buffer);  // only what was asked
    ASSERT_EQ(0, SDL_RWseek(rw.get(), 0, RW_SEEK_SET));
    EXPECT_EQ(2u, SDL_RWread(rw.get(), &buffer[0], 5, 2));  // everything, nothing short
    EXPECT_EQ(3, rw.shortReads());
}

TEST(StreamRWops, UnknownOriginDoesNotTouchTheStream) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream("abc"));
    StreamRWops rw(s.get());
    SDL_RWops* ops = rw.get();
    // The valid origins are 0 to 2. MemoryStream would record an origin before refusing it, so the
    // empty list shows that the adapter stopped these itself.
    EXPECT_EQ(-1, ops->seek(ops, 0, 3));
    EXPECT_EQ(-1, ops->seek(ops, 1, -1));
    EXPECT_TRUE(s->origins.empty());
}

TEST(StreamRWops, RecordsShortWrites) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream());
    s->writeBudget = 3;
    StreamRWops rw(s.get());
    // Three of the four bytes fit the budget, so no whole object is written and the failure flag
    // is set.
    EXPECT_EQ(0u, SDL_RWwrite(rw.get(), "abcd", 4, 1));
    EXPECT_TRUE(rw.writeFailed());
}

TEST(ImageFile, PngRoundTripThroughBlob) {
    Ref<Canvas> original = SampleCanvas();
    Ref<Blob> blob = NewBlob(0);
    ASSERT_TRUE(SaveImage(blob.get(), original.get()));
    ASSERT_GT(blob->size(), 8);
    EXPECT_EQ(0, std::memcmp(blob->data(), kPngSignature, 8));
    // Saving leaves the position behind the PNG, and LoadImage does not rewind.
    ASSERT_TRUE(blob->seek(0, IStream::BEG));
    Ref<Canvas> loaded = LoadImage(blob.get());
    EXPECT_TRUE(SameCanvas(original.get(), loaded.get()));
    EXPECT_EQ(1, blob->refCount());
    EXPECT_EQ(1, loaded->refCount());
}

TEST(ImageFile, LoadsFromTheCurrentPosition) {
    Ref<Canvas> original = SampleCanvas();
    std::string png = SavePng(original.get());
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream("header" + png));
    // The PNG starts at byte 6, so a decoder that returned to offset 0 would meet the text instead
    // of the signature.
    ASSERT_TRUE(s->seek(6, IStream::BEG));
    Ref<Canvas> loaded = LoadImage(s.get());
    EXPECT_TRUE(SameCanvas(original.get(), loaded.get()));
}

TEST(ImageFile, DecodesOtherFormats) {
    Ref<Canvas> withAlpha = SampleCanvas();
    Ref<Canvas> opaque = SampleCanvas(true);
    // The 24-bit BMP and the PCX store no alpha, so they are compared with the opaque sample. The
    // cases hold plain pointers, which the two Refs above keep valid.
    struct Case {
        const char* name;
        std::string bytes;
        const Canvas* expected;
    };
    const Case cases[] = {
        {"BMP 32-bit", EncodeWith(withAlpha.get(), SDL_PIXELFORMAT_ARGB8888, SaveBmp),
         withAlpha.get()},
        {"BMP 24-bit", EncodeWith(opaque.get(), SDL_PIXELFORMAT_BGR24, SaveBmp), opaque.get()},
        {"TGA", EncodeTga(withAlpha.get()), withAlpha.get()},
        {"QOI", EncodeQoi(withAlpha.get()), withAlpha.get()},
        {"PCX", EncodePcx(opaque.get()), opaque.get()},
    };
    for (const Case& c : cases) {
        Ref<Canvas> loaded = Load(c.bytes);
        EXPECT_TRUE(SameCanvas(c.expected, loaded.get())) << c.name;
    }
}

TEST(ImageFile, PalettesAndTheirAlphaBecomeRgba) {
    SDL_Surface* indexed = SDL_CreateRGBSurfaceWithFormat(0, 4, 2, 8, SDL_PIXELFORMAT_INDEX8);
    ASSERT_TRUE(indexed);
    const SDL_Color colors[4] = {
        {0, 0, 0, 255}, {255, 0, 0, 128}, {0, 255, 0, 255}, {0, 0, 255, 0}};
    SDL_SetPaletteColors(indexed->format->palette, colors, 0, 4);
    // Rows lie pitch bytes apart, which may exceed the width of 4. Both rows hold the indices 0,
    // 1, 2, 3.
    for (int i = 0; i < 8; ++i)
        static_cast<Uint8*>(indexed->pixels)[(i / 4) * indexed->pitch + i % 4] = Uint8(i % 4);
    Ref<MemoryStream> out = Ref<MemoryStream>::adopt(new MemoryStream());
    {
        StreamRWops rw(out.get());
        ASSERT_EQ(0, IMG_SavePNG_RW(indexed, rw.get(), 0));
    }
    SDL_FreeSurface(indexed);
    Ref<Canvas> loaded = Load(out->bytes());
    ASSERT_TRUE(loaded);
    for (int i = 0; i < 8; ++i) {
        const SDL_Color& c = colors[i % 4];
        // Entry 3 has alpha 0 but must still come back with its blue of 255.
        EXPECT_EQ(PackColor(c.r, c.g, c.b, c.a), loaded->getPixelByIndex(i)) << i;
    }
}

TEST(ImageFile, LoadsUpToTheCallersPixelLimit) {
    Ref<Canvas> sample = SampleCanvas();  // 15 pixels
    std::string png = SavePng(sample.get());
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(png));
    // The limit is inclusive: 15 pixels fail against 14 and pass against 15. The refused call may
    // have moved the position, hence the seek.
    EXPECT_EQ(nullptr, LoadImage(s.get(), 14));
    ASSERT_TRUE(s->seek(0, IStream::BEG));
    Ref<Canvas> exact = LoadImage(s.get(), 15);
    EXPECT_TRUE(SameCanvas(sample.get(), exact.get()));
}

TEST(ImageFile, DecodesJpegApproximately) {
    Ref<Canvas> flat = NewCanvas(16, 8);
    flat->fill(PackColor(200, 100, 50, 255));
    // A single flat colour has no edges to blur, which leaves JPEG only small errors for the
    // tolerance of 4 to absorb.
    Ref<Canvas> loaded = Load(EncodeWith(flat.get(), SDL_PIXELFORMAT_RGB24, SaveJpg));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(16, loaded->getWidth());
    ASSERT_EQ(8, loaded->getHeight());
    uint32_t c = loaded->getPixel(7, 3);
    EXPECT_NEAR(200, int(UnpackRed(c)), 4);
    EXPECT_NEAR(100, int(UnpackGreen(c)), 4);
    EXPECT_NEAR(50, int(UnpackBlue(c)), 4);
    EXPECT_EQ(255u, UnpackAlpha(c));
}

TEST(ImageFile, GifIsNotOffered) {
    // A valid one-pixel GIF, and one found by fuzzing that crashes SDL_image's GIF decoder.
    const unsigned char gif[] = {'G', 'I', 'F',  '8',  '9',  'a',  1,    0, 1,    0,    0x80,
                                 0,   0,   0xFF, 0xFF, 0xFF, 0,    0,    0, 0x21, 0xF9, 4,
                                 1,   0,   0,    0,    0,    0x2C, 0,    0, 0,    0,    1,
                                 0,   1,   0,    0,    2,    2,    0x44, 1, 0,    0x3B};
    // The length is given because the data contains zero bytes. This GIF is undamaged, so a null
    // canvas means that the format itself is refused.
    EXPECT_FALSE(Load(std::string(reinterpret_cast<const char*>(gif), sizeof gif)));
    EXPECT_FALSE(Load(ReadFile(std::string(ORVANE_GRAPHICS_TEST_DATA) + "/gif_bad_free.gif")));
}

TEST(ImageFile, DamagedDataFailsCleanly) {
    Ref<Canvas> sample = SampleCanvas();
    // Cut before the pixel data is complete: the decoder must report failure.
    const std::string encodings[] = {
        SavePng(sample.get()),
        EncodeWith(sample.get(), SDL_PIXELFORMAT_ARGB8888, SaveBmp),
    };
    for (const std::string& whole : encodings) {
        // A PNG ends with a 12-byte IEND chunk, so dropping 13 bytes also takes the last CRC byte
        // of the chunk before it; in the BMP the cut lands in the pixel data.
        const size_t cuts[] = {0, 1, 8, 20, whole.size() / 2, whole.size() - 13};
        for (size_t keep : cuts)
            EXPECT_FALSE(Load(whole.substr(0, keep))) << whole.substr(1, 3) << " cut at " << keep;
    }
    // JPEG, TGA and QOI decoders may pad a cut image; they must still neither crash nor
    // report another size.
    Ref<Canvas> flat = NewCanvas(16, 8);
    const std::string padded[] = {EncodeWith(flat.get(), SDL_PIXELFORMAT_RGB24, SaveJpg),
                                  EncodeTga(sample.get()), EncodeQoi(sample.get())};
    for (const std::string& whole : padded) {
        for (size_t keep = 0; keep < whole.size(); keep += 5) {
            Ref<Canvas> c = Load(whole.substr(0, keep));
            if (c) {
                // 16 is the width of the JPEG, 5 that of the TGA and QOI samples.
                EXPECT_TRUE(c->getWidth() == 16 || c->getWidth() == 5);
            }
        }
    }
    EXPECT_FALSE(Load("this is not an image at all, only some text"));
    EXPECT_FALSE(Load(std::string(4096, '\xFF')));
    EXPECT_FALSE(Load(std::string(kPngSignature, 8) + std::string(200, 'x')));
}

TEST(ImageFile, MutatedFilesNeverCrash) {
    Ref<Canvas> sample = SampleCanvas();
    Ref<Canvas> flat = NewCanvas(16, 8);
    // QOI's decoder pads short data to the declared size, so its size fields are left
    // alone here to keep the run short (sizes are covered by the header tests).
    struct Seed {
        std::string bytes;
        // Leading bytes left unchanged; 12 covers QOI's magic, width and height.
        size_t keep;
    };
    const Seed seeds[] = {{SavePng(sample.get()), 0},
                          {EncodeWith(sample.get(), SDL_PIXELFORMAT_ARGB8888, SaveBmp), 0},
                          {EncodeWith(flat.get(), SDL_PIXELFORMAT_RGB24, SaveJpg), 0},
                          {EncodeTga(sample.get()), 0},
                          {EncodeQoi(sample.get()), 12}};
    // A fixed start value makes each run repeat the same mutations, so a failure can be
    // reproduced. Unsigned arithmetic wraps at 32 bits.
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const Seed& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = seed.bytes;
            // One to four bytes are overwritten per round. With the QOI seed of 97 bytes and keep
            // 12, the index is 12 plus a value from 0 to 84; the shifts take the better mixed high
            // bits.
            for (int flips = 1 + next() % 4; flips > 0; --flips)
                bytes[seed.keep + (next() >> 8) % (bytes.size() - seed.keep)] = char(next() >> 24);
            Ref<Canvas> c = Load(bytes);
            if (c) {
                EXPECT_TRUE(Canvas::sizeAllowed(c->getWidth(), c->getHeight()));
            }
        }
    }
}

TEST(ImageFile, StreamDirectionIsChecked) {
    Ref<Canvas> sample = SampleCanvas();
    // The bytes are a valid PNG, so only the direction can cause the refusal.
    Ref<MemoryStream> writeOnly =
        Ref<MemoryStream>::adopt(new MemoryStream(SavePng(sample.get()), false, true));
    EXPECT_EQ(nullptr, LoadImage(writeOnly.get()));
    Ref<MemoryStream> readOnly = Ref<MemoryStream>::adopt(new MemoryStream("", true, false));
    EXPECT_FALSE(SaveImage(readOnly.get(), sample.get()));
    EXPECT_EQ(nullptr, LoadImage(nullptr));
    EXPECT_FALSE(SaveImage(nullptr, sample.get()));
}

TEST(ImageFile, ShortWriteIsAFailedSave) {
    Ref<Canvas> sample = SampleCanvas();
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream());
    // The signature and the IHDR chunk alone take 8 + 25 = 33 bytes, so the writes run short
    // inside the header.
    s->writeBudget = 30;
    EXPECT_FALSE(SaveImage(s.get(), sample.get()));
}

// Each test gets a fixture and a directory of its own, and names without a leading slash resolve
// there.
class ImageRoads : public ::testing::Test {
protected:
    void SetUp() override { SetDataDir(dir.path()); }
    TempDir dir;
};

TEST_F(ImageRoads, SaveAndLoadByVirtualPath) {
    Ref<Canvas> original = SampleCanvas();
    // The extension does not choose the format: PNG is written.
    ASSERT_EQ(ImageStatus::Ok, SaveImageFile("shot.bmp", original.get()));
    std::string written = ReadFile(dir.at("shot.bmp"));
    ASSERT_GT(written.size(), 8u);
    EXPECT_EQ(0, written.compare(0, 8, kPngSignature, 8));
    Ref<Canvas> loaded;
    ASSERT_EQ(ImageStatus::Ok, LoadImageFile("/data/shot.bmp", loaded));
    EXPECT_TRUE(SameCanvas(original.get(), loaded.get()));
    EXPECT_EQ(1, loaded->refCount());
}

TEST_F(ImageRoads, FailuresAndTheirMessages) {
    Ref<Canvas> loaded;
    EXPECT_EQ(ImageStatus::CouldNotOpenFile, LoadImageFile("missing.png", loaded));
    // The file opens but does not decode, which gives another status than a missing one.
    dir.writeFile("notes.png", "plain text, no pixels here");
    EXPECT_EQ(ImageStatus::CouldNotLoadImage, LoadImageFile("notes.png", loaded));
    EXPECT_EQ(nullptr, loaded);
    Ref<Canvas> sample = SampleCanvas();
    // Saving creates no missing directories, and a path under an unknown root cannot be opened
    // either.
    EXPECT_EQ(ImageStatus::CouldNotOpenFile, SaveImageFile("no/such/dir/x.png", sample.get()));
    EXPECT_EQ(ImageStatus::CouldNotOpenFile, SaveImageFile("/nowhere/x.png", sample.get()));

    struct Message {
        ImageStatus status;
        const char* text;
    };
    const Message messages[] = {
        {ImageStatus::CouldNotOpenFile, "Could not open file"},
        {ImageStatus::InvalidStream, "Invalid stream"},
        {ImageStatus::CouldNotLoadImage, "Could not load image"},
        {ImageStatus::CouldNotSaveImage, "Could not save image"},
    };
    for (const Message& m : messages) EXPECT_STREQ(m.text, ImageStatusMessage(m.status));
}

TEST_F(ImageRoads, StreamRoadsCheckTheDirection) {
    Ref<Canvas> sample = SampleCanvas();
    Ref<File> out = OpenFile("out.png", File::OUT);
    ASSERT_TRUE(out);
    Ref<Canvas> loaded;
    // The refusal leaves the file usable: the same handle saves the image next.
    EXPECT_EQ(ImageStatus::InvalidStream, LoadImageStream(out.get(), loaded));
    EXPECT_EQ(ImageStatus::Ok, SaveImageStream(out.get(), sample.get()));
    // Closed first so that the whole PNG is in the file when it is opened for reading.
    out->close();
    Ref<File> in = OpenFile("out.png", File::IN);
    ASSERT_TRUE(in);
    EXPECT_EQ(ImageStatus::InvalidStream, SaveImageStream(in.get(), sample.get()));
    ASSERT_EQ(ImageStatus::Ok, LoadImageStream(in.get(), loaded));
    EXPECT_TRUE(SameCanvas(sample.get(), loaded.get()));
    loaded.reset();
    in->close();
    // A closed file no longer counts as readable, so this is InvalidStream and not a decoding
    // failure.
    EXPECT_EQ(ImageStatus::InvalidStream, LoadImageStream(in.get(), loaded));
}

}  // namespace
