#include <gtest/gtest.h>
#include <SDL.h>
#include <SDL_image.h>
#include <sys/resource.h>
#include <zlib.h>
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
#include "memory_stream.h"
#include "temp_dir.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempDir;

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// A 5 x 3 canvas with distinct colours and alpha values in every pixel.
Ref<Canvas> SampleCanvas(bool opaque = false) {
    Ref<Canvas> c = NewCanvas(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            c->setPixel(x, y,
                        PackColor(40 * x, 90 * y, 255 - 30 * x, opaque ? 255 : 60 + 50 * x + y));
    return c;
}

bool SameCanvas(const Canvas* a, const Canvas* b) {
    return a && b && a->getWidth() == b->getWidth() && a->getHeight() == b->getHeight() &&
           std::memcmp(a->getPixels(), b->getPixels(), size_t(a->getPixelCount()) * 4) == 0;
}

Ref<Canvas> Load(const std::string& bytes) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(bytes));
    return LoadImage(s.get());
}

// What an SDL writer produces for the canvas, captured through the adapter.
std::string EncodeWith(const Canvas* canvas, Uint32 surfaceFormat,
                       int (*encode)(SDL_Surface*, SDL_RWops*)) {
    SDL_Surface* view = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(canvas->getPixels()), canvas->getWidth(), canvas->getHeight(), 32,
        canvas->getWidth() * 4, SDL_PIXELFORMAT_RGBA32);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(view, surfaceFormat, 0);
    SDL_FreeSurface(view);
    Ref<MemoryStream> out = Ref<MemoryStream>::adopt(new MemoryStream());
    {
        StreamRWops rw(out.get());
        EXPECT_EQ(0, encode(converted, rw.get())) << SDL_GetError();
    }
    SDL_FreeSurface(converted);
    return out->bytes();
}
int SaveBmp(SDL_Surface* s, SDL_RWops* rw) { return SDL_SaveBMP_RW(s, rw, 0); }
int SaveJpg(SDL_Surface* s, SDL_RWops* rw) { return IMG_SaveJPG_RW(s, rw, 0, 95); }

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }
std::string Be16(uint32_t v) { return {char(v >> 8), char(v)}; }
std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

// An uncompressed 32-bit TGA, rows top first (descriptor bit 5), pixels B, G, R, A.
std::string EncodeTga(const Canvas* c) {
    std::string t(18, '\0');
    t[2] = 2;
    t.replace(12, 2, Le16(c->getWidth()));
    t.replace(14, 2, Le16(c->getHeight()));
    t[16] = 32;
    t[17] = 0x28;
    for (int32_t i = 0; i < c->getPixelCount(); ++i) {
        const uint8_t* p = c->getPixels() + i * 4;
        t += {char(p[2]), char(p[1]), char(p[0]), char(p[3])};
    }
    return t;
}

// A QOI file made only of literal RGBA chunks.
std::string EncodeQoi(const Canvas* c) {
    std::string q = "qoif" + Be32(c->getWidth()) + Be32(c->getHeight()) + Bytes({4, 0});
    for (int32_t i = 0; i < c->getPixelCount(); ++i) {
        const uint8_t* p = c->getPixels() + i * 4;
        q += {char(0xFF), char(p[0]), char(p[1]), char(p[2]), char(p[3])};
    }
    return q + std::string(7, '\0') + "\x01";
}

// A 24-bit PCX (three planes of one byte per pixel), each row run-length coded: runs of up
// to 63 equal bytes, bytes of 0xC0 and above always as a run of one.
std::string EncodePcx(const Canvas* c) {
    const int32_t w = c->getWidth(), h = c->getHeight();
    std::string p = Bytes({10, 5, 1, 8}) + Le16(0) + Le16(0) + Le16(w - 1) + Le16(h - 1) +
                    std::string(53, '\0') + Bytes({3}) + Le16(w) + std::string(60, '\0');
    for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int plane = 0; plane < 3; ++plane)
            for (int32_t x = 0; x < w; ++x) row += char(c->getRow(y)[x * 4 + plane]);
        for (size_t i = 0; i < row.size();) {
            size_t run = 1;
            while (i + run < row.size() && run < 63 && row[i + run] == row[i]) ++run;
            if (run > 1 || uint8_t(row[i]) >= 0xC0) p += char(0xC0 | run);
            p += row[i];
            i += run;
        }
    }
    return p;
}

std::string SavePng(const Canvas* c) {
    Ref<Blob> blob = NewBlob(0);
    EXPECT_TRUE(SaveImage(blob.get(), c));
    return std::string(reinterpret_cast<const char*>(blob->data()), size_t(blob->size()));
}

TEST(StreamRWops, ForwardsTheFourOperations) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream("0123456789"));
    {
        StreamRWops rw(s.get());
        EXPECT_EQ(2, s->refCount());  // held for the call
        char buf[4] = {};
        EXPECT_EQ(1u, SDL_RWread(rw.get(), buf, 4, 1));
        EXPECT_EQ(0, std::memcmp(buf, "0123", 4));
        EXPECT_EQ(4, SDL_RWtell(rw.get()));
        EXPECT_EQ(2, SDL_RWseek(rw.get(), 2, RW_SEEK_SET));
        EXPECT_EQ(5, SDL_RWseek(rw.get(), 3, RW_SEEK_CUR));
        EXPECT_EQ(8, SDL_RWseek(rw.get(), -2, RW_SEEK_END));
        EXPECT_EQ(-1, SDL_RWseek(rw.get(), -20, RW_SEEK_CUR));  // refused by the stream
        EXPECT_EQ(8, SDL_RWtell(rw.get()));
        // Objects count whole: 2 bytes left give no 4-byte object but two 1-byte ones.
        EXPECT_EQ(0u, SDL_RWread(rw.get(), buf, 4, 1));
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

TEST(StreamRWops, UnknownOriginDoesNotTouchTheStream) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream("abc"));
    StreamRWops rw(s.get());
    SDL_RWops* ops = rw.get();
    EXPECT_EQ(-1, ops->seek(ops, 0, 3));
    EXPECT_EQ(-1, ops->seek(ops, 1, -1));
    EXPECT_TRUE(s->origins.empty());
}

TEST(StreamRWops, RecordsShortWrites) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream());
    s->writeBudget = 3;
    StreamRWops rw(s.get());
    EXPECT_EQ(0u, SDL_RWwrite(rw.get(), "abcd", 4, 1));
    EXPECT_TRUE(rw.writeFailed());
}

TEST(ImageFile, PngRoundTripThroughBlob) {
    Ref<Canvas> original = SampleCanvas();
    Ref<Blob> blob = NewBlob(0);
    ASSERT_TRUE(SaveImage(blob.get(), original.get()));
    ASSERT_GT(blob->size(), 8);
    EXPECT_EQ(0, std::memcmp(blob->data(), kPngSignature, 8));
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
    ASSERT_TRUE(s->seek(6, IStream::BEG));
    Ref<Canvas> loaded = LoadImage(s.get());
    EXPECT_TRUE(SameCanvas(original.get(), loaded.get()));
}

TEST(ImageFile, DecodesOtherFormats) {
    Ref<Canvas> withAlpha = SampleCanvas();
    Ref<Canvas> opaque = SampleCanvas(true);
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
        EXPECT_EQ(PackColor(c.r, c.g, c.b, c.a), loaded->getPixelByIndex(i)) << i;
    }
}

TEST(ImageFile, LoadsUpToTheCallersPixelLimit) {
    Ref<Canvas> sample = SampleCanvas();  // 15 pixels
    std::string png = SavePng(sample.get());
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(png));
    EXPECT_EQ(nullptr, LoadImage(s.get(), 14));
    ASSERT_TRUE(s->seek(0, IStream::BEG));
    Ref<Canvas> exact = LoadImage(s.get(), 15);
    EXPECT_TRUE(SameCanvas(sample.get(), exact.get()));
}

TEST(ImageFile, DecodesJpegApproximately) {
    Ref<Canvas> flat = NewCanvas(16, 8);
    flat->fill(PackColor(200, 100, 50, 255));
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
                EXPECT_TRUE(c->getWidth() == 16 || c->getWidth() == 5);
            }
        }
    }
    EXPECT_FALSE(Load("this is not an image at all, only some text"));
    EXPECT_FALSE(Load(std::string(4096, '\xFF')));
    EXPECT_FALSE(Load(std::string(kPngSignature, 8) + std::string(200, 'x')));
}

// Headers only, each declaring far more pixels than a canvas may hold: a decoder trusting
// them would allocate gigabytes.
struct HostileHeader {
    std::string bytes;
    bool (*peek)(SDL_RWops*, ImageSize*);
    int64_t width, height;
    int64_t minFileBytes;  // what the header implies the whole file must hold, 0: no bound
};
std::vector<HostileHeader> HostileHeaders() {
    std::string png = std::string(kPngSignature, 8) + Be32(13) + "IHDR" + Be32(40000) +
                      Be32(40000) + Bytes({8, 6, 0, 0, 0}) + Be32(0);
    std::string png1Bit = std::string(kPngSignature, 8) + Be32(13) + "IHDR" + Be32(40000) +
                          Be32(40000) + Bytes({1, 0, 0, 0, 0}) + Be32(0);
    std::string bmp = "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0}) +
                      Bytes({0x40, 0x9C, 0, 0, 0x40, 0x9C, 0, 0, 1, 0, 32, 0}) +
                      std::string(200, '\0');
    std::string jpeg = Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0,    4,    'a', 'b', 0xFF, 0xC0, 0,
                              11,   8,    0xFF, 0xDC, 0xFF, 0xDC, 1,   1,   0x11, 0}) +
                       std::string(100, '\0');
    std::string tga = Bytes({0, 0, 2}) + std::string(9, '\0') + Le16(65535) + Le16(65535) +
                      Bytes({32, 0x28}) + std::string(64, '\0');
    std::string tgaRle = Bytes({0, 0, 10}) + std::string(9, '\0') + Le16(65535) + Le16(65535) +
                         Bytes({32, 0x28}) + std::string(64, '\0');
    std::string qoi =
        "qoif" + Be32(1u << 16) + Be32(1u << 16) + Bytes({4, 0}) + std::string(64, '\0');
    std::string pcx = Bytes({10, 5, 1, 8}) + Le16(0) + Le16(0) + Le16(65534) + Le16(65534) +
                      std::string(53, '\0') + Bytes({3}) + Le16(65535) + std::string(200, '\0');
    // PNG: signature and IHDR chunk, then 40000 * 40000 * 4 bytes deflated 1032 times.
    return {{png, PeekPngSize, 40000, 40000, 33 + 6400000000 / 1032},
            {png1Bit, PeekPngSize, 40000, 40000, 33 + 200000000 / 1032},  // 1-bit grey
            // BMP: headers up to the size fields, then 40000 rows of 40000 32-bit pixels.
            {bmp, PeekBmpSize, 40000, 40000, 26 + int64_t(40000) * 40000 * 4},
            {jpeg, PeekJpegSize, 65500, 65500, int64_t(65500) * 65500 / 512},  // 1 bit a block
            {tga, PeekTgaSize, 65535, 65535, 18 + int64_t(65535) * 65535 * 4},  // raw
            {tgaRle, PeekTgaSize, 65535, 65535, 18 + int64_t(65535) * 65535 / 128 * 5},
            {qoi, PeekQoiSize, 65536, 65536, 14 + (int64_t(1) << 32) / 62},
            // PCX: header, then 65535 rows of 3 planes of 65535 bytes, 63 bytes per pair.
            {pcx, PeekPcxSize, 65535, 65535, 128 + int64_t(3) * 65535 * 65535 * 2 / 63}};
}

TEST(ImageFile, HeadersDeclareTheirSize) {
    for (const HostileHeader& h : HostileHeaders()) {
        Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(h.bytes));
        StreamRWops rw(s.get());
        ImageSize size;
        ASSERT_TRUE(h.peek(rw.get(), &size)) << h.bytes.substr(0, 4);
        EXPECT_EQ(h.width, size.width) << h.bytes.substr(0, 4);
        EXPECT_EQ(h.height, size.height) << h.bytes.substr(0, 4);
        EXPECT_EQ(h.minFileBytes, size.minFileBytes) << h.bytes.substr(0, 4);
    }
}

TEST(ImageFile, DeclaredSizesBeyondTheCanvasLimitAreRejected) {
    for (const HostileHeader& h : HostileHeaders()) {
        if (h.width * h.height <= int64_t(Canvas::kMaxPixels)) continue;
        EXPECT_FALSE(Load(h.bytes)) << h.bytes.substr(0, 4);
    }
}

// A PNG of 8-bit RGBA pixels declaring width x height, whose IDAT holds raw (filter bytes
// and pixels, any amount) compressed at zlib's best level. Every CRC is right, so only the
// amount of pixel data can tell a decoder that the declared size is a lie.
std::string PngWithPixelData(uint32_t width, uint32_t height, const std::string& raw) {
    auto chunk = [](const std::string& type, const std::string& data) {
        std::string body = type + data;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
        return Be32(uint32_t(data.size())) + body + Be32(uint32_t(crc));
    };
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9));
    packed.resize(packedSize);
    return std::string(kPngSignature, 8) +
           chunk("IHDR", Be32(width) + Be32(height) + Bytes({8, 6, 0, 0, 0})) +
           chunk("IDAT", packed) + chunk("IEND", "");
}

// Peak resident memory of this process in bytes.
int64_t PeakMemory() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return int64_t(usage.ru_maxrss) * 1024;
}

// Exits 0 when the bytes do not load and loading them did not raise the peak memory
// use by a quarter of a gigabyte, 1 otherwise.
void FailToLoadWithoutAllocating(const std::string& bytes) {
    int64_t before = PeakMemory();
    bool loaded = bool(Load(bytes));
    std::exit(!loaded && PeakMemory() - before < (int64_t(256) << 20) ? 0 : 1);
}

TEST(ImageFile, SmallFilesDeclaringLargeImagesFailBeforeAllocating) {
    // 16000 x 16000 (1 GB of pixels) is within the canvas limit, but none of these files
    // holds enough data for it, however their formats pack the pixels. Some decoders
    // would pad the missing pixels; all would allocate the image first.
    const uint32_t side = 16000;
    std::string tga = Bytes({0, 0, 2}) + std::string(9, '\0') + Le16(side) + Le16(side) +
                      Bytes({32, 0x28});
    std::string tgaRle = tga;
    tgaRle[2] = 10;
    std::string bmp = "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0}) + Le16(side) +
                      Le16(0) + Le16(side) + Le16(0) + Bytes({1, 0, 32, 0}) +
                      std::string(24, '\0');
    std::string pcx = Bytes({10, 5, 1, 8}) + std::string(4, '\0') + Le16(side - 1) +
                      Le16(side - 1) + std::string(53, '\0') + Bytes({3}) + Le16(side) +
                      std::string(60, '\0');
    // A real JPEG whose frame header is made to declare the large size, cut after its scan
    // header: the decoder would pad the missing data with grey.
    Ref<Canvas> flat = NewCanvas(16, 8);
    std::string jpeg = EncodeWith(flat.get(), SDL_PIXELFORMAT_RGB24, SaveJpg);
    size_t frame = jpeg.find("\xFF\xC0"), scan = jpeg.find("\xFF\xDA");
    ASSERT_NE(std::string::npos, frame);
    ASSERT_NE(std::string::npos, scan);
    jpeg.replace(frame + 5, 4, Be16(side) + Be16(side));
    jpeg.resize(scan + 40);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"PNG", PngWithPixelData(side, side, std::string(2000, '\0'))},
        {"JPEG", jpeg},
        {"TGA", tga + std::string(2000, '\x7F')},
        {"TGA run-length", tgaRle + std::string(400, '\xFF')},
        {"BMP", bmp + std::string(2000, '\x7F')},
        {"QOI", "qoif" + Be32(side) + Be32(side) + Bytes({4, 0}) + std::string(2000, '\xFD')},
        {"PCX", pcx + std::string(2000, '\xFF')},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process measures its own peak
    for (const Case& c : cases)
        EXPECT_EXIT(FailToLoadWithoutAllocating(c.bytes), testing::ExitedWithCode(0), "") << c.name;
}

TEST(ImageFile, ImagesPackedAsTightlyAsTheirFormatAllowsStillLoad) {
    // One colour packs as tightly as each format can; such files must not be taken for lies.
    const uint32_t side = 2048;
    std::string raw;  // PNG rows: filter byte 0, then transparent black pixels
    raw.reserve(size_t(side) * (side * 4 + 1));
    for (uint32_t y = 0; y < side; ++y) raw += std::string(1 + side * 4, '\0');
    const uint32_t small = 256, pixels = small * small;
    // TGA: run-length packets of 128 pixels (count byte 0x80 | 127, then B, G, R, A).
    std::string tga = Bytes({0, 0, 10}) + std::string(9, '\0') + Le16(small) + Le16(small) +
                      Bytes({32, 0x28});
    for (uint32_t i = 0; i < pixels / 128; ++i) tga += Bytes({0xFF, 0, 0, 0, 255});
    // QOI: runs of 62 pixels of the starting colour, opaque black; then the end marker.
    std::string qoi = "qoif" + Be32(small) + Be32(small) + Bytes({4, 0});
    for (uint32_t left = pixels; left > 0; left -= std::min(left, 62u))
        qoi += char(0xC0 | (std::min(left, 62u) - 1));
    qoi += std::string(7, '\0') + "\x01";
    // PCX: runs of 63 bytes in every plane of every row.
    Ref<Canvas> black = NewCanvas(small, small);
    struct Case {
        const char* name;
        std::string bytes;
        uint32_t side, color;
    };
    const Case cases[] = {
        {"PCX runs", EncodePcx(black.get()), small, kColorBlack},
        {"PNG", PngWithPixelData(side, side, raw), side, 0},
        {"TGA run-length", tga, small, kColorBlack},
        {"QOI runs", qoi, small, kColorBlack},
    };
    EXPECT_LT(cases[0].bytes.size(), raw.size() / 1000);  // deflate is really that tight
    for (const Case& c : cases) {
        Ref<Canvas> loaded = Load(c.bytes);
        ASSERT_TRUE(loaded) << c.name;
        EXPECT_EQ(int32_t(c.side), loaded->getWidth()) << c.name;
        EXPECT_EQ(int32_t(c.side), loaded->getHeight()) << c.name;
        EXPECT_EQ(c.color, loaded->getPixel(c.side - 1, c.side - 1)) << c.name;
    }
}

TEST(ImageFile, MutatedFilesNeverCrash) {
    Ref<Canvas> sample = SampleCanvas();
    Ref<Canvas> flat = NewCanvas(16, 8);
    // QOI's decoder pads short data to the declared size, so its size fields are left
    // alone here to keep the run short (sizes are covered by the header tests).
    struct Seed {
        std::string bytes;
        size_t keep;
    };
    const Seed seeds[] = {{SavePng(sample.get()), 0},
                          {EncodeWith(sample.get(), SDL_PIXELFORMAT_ARGB8888, SaveBmp), 0},
                          {EncodeWith(flat.get(), SDL_PIXELFORMAT_RGB24, SaveJpg), 0},
                          {EncodeTga(sample.get()), 0},
                          {EncodeQoi(sample.get()), 12}};
    uint32_t state = 12345;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    for (const Seed& seed : seeds) {
        for (int round = 0; round < 300; ++round) {
            std::string bytes = seed.bytes;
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
    s->writeBudget = 30;
    EXPECT_FALSE(SaveImage(s.get(), sample.get()));
}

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
    dir.writeFile("notes.png", "plain text, no pixels here");
    EXPECT_EQ(ImageStatus::CouldNotLoadImage, LoadImageFile("notes.png", loaded));
    EXPECT_EQ(nullptr, loaded);
    Ref<Canvas> sample = SampleCanvas();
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
    EXPECT_EQ(ImageStatus::InvalidStream, LoadImageStream(out.get(), loaded));
    EXPECT_EQ(ImageStatus::Ok, SaveImageStream(out.get(), sample.get()));
    out->close();
    Ref<File> in = OpenFile("out.png", File::IN);
    ASSERT_TRUE(in);
    EXPECT_EQ(ImageStatus::InvalidStream, SaveImageStream(in.get(), sample.get()));
    ASSERT_EQ(ImageStatus::Ok, LoadImageStream(in.get(), loaded));
    EXPECT_TRUE(SameCanvas(sample.get(), loaded.get()));
    loaded.reset();
    in->close();
    EXPECT_EQ(ImageStatus::InvalidStream, LoadImageStream(in.get(), loaded));
}

}  // namespace
