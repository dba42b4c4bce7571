// The size an image file declares, checked against what the file could hold before any
// decoder allocates for it, and what real files of each coding still load.
#include <gtest/gtest.h>
#include <SDL.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "graphics/canvas.h"
#include "graphics/color.h"
#include "graphics/image_size.h"
#include "graphics/stream_rwops.h"
#include "image_fixtures.h"
#include "memory_stream.h"

namespace {

using namespace image_fixtures;

// A JPEG with its frame header changed to declare width x height, and cut after keep bytes
// of its first scan (0: kept whole); the decoder would make up the missing data.
std::string DeclareJpegSize(std::string jpeg, uint32_t width, uint32_t height, size_t keep = 0) {
    size_t frame = std::string::npos;
    for (const char* marker : {"\xFF\xC0", "\xFF\xC2", "\xFF\xC9", "\xFF\xCA"})
        frame = std::min(frame, jpeg.find(marker));
    EXPECT_NE(std::string::npos, frame);
    jpeg.replace(frame + 5, 4, Be16(height) + Be16(width));
    if (keep) jpeg.resize(jpeg.find("\xFF\xDA") + keep);
    return jpeg;
}

// Headers only, each declaring far more pixels than a canvas may hold: a decoder trusting
// them would allocate gigabytes.
struct HostileHeader {
    const char* name;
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
    // BMP: 40000 x 40000, 32 bits per pixel, with the compression code given.
    auto bmp = [](int compression) {
        return "BM" + std::string(12, '\0') + Bytes({40, 0, 0, 0}) +
               Bytes({0x40, 0x9C, 0, 0, 0x40, 0x9C, 0, 0, 1, 0, 32, 0, compression, 0, 0, 0}) +
               std::string(200, '\0');
    };
    // JPEG: 65500 x 65500, one component, with the frame marker given.
    auto jpeg = [](int frameMarker) {
        return Bytes({0xFF, 0xD8, 0xFF, 0xE0, 0, 4, 'a', 'b', 0xFF, frameMarker, 0, 11, 8, 0xFF,
                      0xDC, 0xFF, 0xDC, 1, 1, 0x11, 0}) +
               std::string(100, '\0');
    };
    std::string tga = Bytes({0, 0, 2}) + std::string(9, '\0') + Le16(65535) + Le16(65535) +
                      Bytes({32, 0x28}) + std::string(64, '\0');
    std::string tgaRle = Bytes({0, 0, 10}) + std::string(9, '\0') + Le16(65535) + Le16(65535) +
                         Bytes({32, 0x28}) + std::string(64, '\0');
    std::string qoi =
        "qoif" + Be32(1u << 16) + Be32(1u << 16) + Bytes({4, 0}) + std::string(64, '\0');
    // PCX: 65535 x 65535, 3 planes of 8 bits, with the bytes per line given.
    auto pcx = [](uint32_t bytesPerLine) {
        return Bytes({10, 5, 1, 8}) + Le16(0) + Le16(0) + Le16(65534) + Le16(65534) +
               std::string(53, '\0') + Bytes({3}) + Le16(bytesPerLine) + std::string(200, '\0');
    };
    const int64_t jpegPixels = int64_t(65500) * 65500, bmpPixels = int64_t(40000) * 40000;
    // PNG: signature and IHDR chunk, then 40000 * 40000 * 4 bytes deflated 1032 times.
    return {{"PNG", png, PeekPngSize, 40000, 40000, 33 + 6400000000 / 1032},
            {"PNG 1-bit grey", png1Bit, PeekPngSize, 40000, 40000, 33 + 200000000 / 1032},
            // BMP: headers up to the size fields, then 40000 rows of 40000 32-bit pixels,
            // also for methods SDL does not know (it reads their rows as raw ones).
            {"BMP", bmp(0), PeekBmpSize, 40000, 40000, 26 + bmpPixels * 4},
            {"BMP bit fields", bmp(3), PeekBmpSize, 40000, 40000, 26 + bmpPixels * 4},
            {"BMP unknown method", bmp(4), PeekBmpSize, 40000, 40000, 26 + bmpPixels * 4},
            // Run-length BMP: a byte per 256 pixels.
            {"BMP run-length 8", bmp(1), PeekBmpSize, 40000, 40000, 26 + bmpPixels / 256},
            {"BMP run-length 4", bmp(2), PeekBmpSize, 40000, 40000, 26 + bmpPixels / 256},
            // Huffman JPEG, sequential and progressive: a bit for every block of 64 pixels.
            {"JPEG", jpeg(0xC0), PeekJpegSize, 65500, 65500, jpegPixels / 512},
            {"JPEG progressive", jpeg(0xC2), PeekJpegSize, 65500, 65500, jpegPixels / 512},
            // Arithmetic JPEG: a byte per 4096 pixels.
            {"JPEG arithmetic", jpeg(0xC9), PeekJpegSize, 65500, 65500, jpegPixels / 4096},
            {"JPEG arithmetic progressive", jpeg(0xCA), PeekJpegSize, 65500, 65500,
             jpegPixels / 4096},
            {"TGA", tga, PeekTgaSize, 65535, 65535, 18 + int64_t(65535) * 65535 * 4},  // raw
            {"TGA run-length", tgaRle, PeekTgaSize, 65535, 65535,
             18 + int64_t(65535) * 65535 / 128 * 5},
            {"QOI", qoi, PeekQoiSize, 65536, 65536, 14 + (int64_t(1) << 32) / 62},
            // PCX: header, then 65535 rows of 3 planes of 65535 bytes, 63 bytes per pair,
            // also when the header claims shorter lines than the width needs.
            {"PCX", pcx(65535), PeekPcxSize, 65535, 65535,
             128 + int64_t(3) * 65535 * 65535 * 2 / 63},
            {"PCX short lines", pcx(1), PeekPcxSize, 65535, 65535,
             128 + int64_t(3) * 65535 * 65535 * 2 / 63}};
}

TEST(DeclaredSize, HeadersDeclareTheirSize) {
    for (const HostileHeader& h : HostileHeaders()) {
        Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(h.bytes));
        StreamRWops rw(s.get());
        ImageSize size;
        ASSERT_TRUE(h.peek(rw.get(), &size)) << h.name;
        EXPECT_EQ(h.width, size.width) << h.name;
        EXPECT_EQ(h.height, size.height) << h.name;
        EXPECT_EQ(h.minFileBytes, size.minFileBytes) << h.name;
    }
}

TEST(DeclaredSize, DeclaredSizesBeyondTheCanvasLimitAreRejected) {
    for (const HostileHeader& h : HostileHeaders()) {
        if (h.width * h.height <= int64_t(Canvas::kMaxPixels)) continue;
        EXPECT_FALSE(Load(h.bytes)) << h.name;
    }
}

// Exits 0 when the bytes do not load and loading them did not raise the peak memory
// use by a quarter of a gigabyte, 1 otherwise.
void FailToLoadWithoutAllocating(const std::string& bytes) {
    int64_t before = PeakMemory();
    bool loaded = bool(Load(bytes));
    std::exit(!loaded && PeakMemory() - before < (int64_t(256) << 20) ? 0 : 1);
}

TEST(DeclaredSize, SmallFilesDeclaringLargeImagesFailBeforeAllocating) {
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
    auto pcx = [side](uint32_t bytesPerLine) {
        return Bytes({10, 5, 1, 8}) + std::string(4, '\0') + Le16(side - 1) + Le16(side - 1) +
               std::string(53, '\0') + Bytes({3}) + Le16(bytesPerLine) + std::string(60, '\0') +
               std::string(2000, '\xFF');
    };
    // Real JPEGs of each coding whose frame header is made to declare the large size. The
    // Huffman ones are cut after their scan header: the decoder would pad the missing data
    // with grey. Arithmetic coding needs no cut: a flat picture of any size takes the same
    // 200 bytes or so.
    Ref<Canvas> flat = NewCanvas(16, 8);
    std::string jpeg = EncodeWith(flat.get(), SDL_PIXELFORMAT_RGB24, SaveJpg);
    std::string progressive = EncodeJpeg(flat.get(), {false, true});
    std::string arithmetic = EncodeJpeg(flat.get(), {true, false});
    std::string arithmeticProgressive = EncodeJpeg(flat.get(), {true, true});
    // Run-length BMP: the end-of-bitmap code alone leaves every pixel at palette entry 0.
    std::string endOfBitmap = Bytes({0, 1});
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"PNG", PngWithPixelData(side, side, std::string(2000, '\0'))},
        {"JPEG", DeclareJpegSize(jpeg, side, side, 40)},
        {"JPEG progressive", DeclareJpegSize(progressive, side, side, 40)},
        {"JPEG arithmetic", DeclareJpegSize(arithmetic, side, side)},
        {"JPEG arithmetic progressive", DeclareJpegSize(arithmeticProgressive, side, side)},
        {"TGA", tga + std::string(2000, '\x7F')},
        {"TGA run-length", tgaRle + std::string(400, '\xFF')},
        {"BMP", bmp + std::string(2000, '\x7F')},
        {"BMP run-length 8", BmpWithPixelData(side, side, 8, 1, endOfBitmap)},
        {"BMP run-length 4", BmpWithPixelData(side, side, 4, 2, endOfBitmap)},
        {"BMP unknown method", BmpWithPixelData(side, side, 24, 4, std::string(2000, '\x7F'))},
        {"QOI", "qoif" + Be32(side) + Be32(side) + Bytes({4, 0}) + std::string(2000, '\xFD')},
        {"PCX", pcx(side)},
        {"PCX short lines", pcx(1)},
    };
    GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process measures its own peak
    for (const Case& c : cases) {
        ASSERT_LT(c.bytes.size(), 5000u) << c.name;
        EXPECT_EXIT(FailToLoadWithoutAllocating(c.bytes), testing::ExitedWithCode(0), "") << c.name;
    }
}

uint8_t Black(int32_t, int32_t) { return 0; }
uint8_t Stripes(int32_t x, int32_t) { return uint8_t(x / 300 * 25); }

bool Near(uint32_t a, uint32_t b, int tolerance) {
    auto close = [&](uint32_t x, uint32_t y) { return std::abs(int(x) - int(y)) <= tolerance; };
    return close(UnpackRed(a), UnpackRed(b)) && close(UnpackGreen(a), UnpackGreen(b)) &&
           close(UnpackBlue(a), UnpackBlue(b)) && UnpackAlpha(a) == UnpackAlpha(b);
}

TEST(DeclaredSize, ImagesPackedAsTightlyAsTheirFormatAllowsStillLoad) {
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
    // Codings without a floor: up to 2048 x 2048 pixels any file passes, so even a flat
    // arithmetic JPEG (about 200 bytes) or a run-length BMP of nothing but its end code
    // loads; beyond that a picture, or runs, hold more than enough.
    Ref<Canvas> grey = NewCanvas(side, side);
    grey->fill(PackColor(90, 130, 170, 255));
    Ref<Canvas> picture = PictureCanvas(2304, side);
    const uint32_t pictureCorner = picture->getPixel(2303, side - 1);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t width, height;
        uint32_t color;  // of the bottom-right pixel
        int tolerance;   // per channel, for the lossy codings
    };
    const Case cases[] = {
        {"PCX runs", EncodePcx(black.get()), small, small, kColorBlack, 0},
        {"PNG", PngWithPixelData(side, side, raw), side, side, 0, 0},
        {"TGA run-length", tga, small, small, kColorBlack, 0},
        {"QOI runs", qoi, small, small, kColorBlack, 0},
        {"JPEG progressive flat", EncodeJpeg(grey.get(), {false, true}), side, side,
         grey->getPixel(0, 0), 4},
        {"JPEG arithmetic flat", EncodeJpeg(grey.get(), {true, false}), side, side,
         grey->getPixel(0, 0), 4},
        {"JPEG arithmetic picture", EncodeJpeg(picture.get(), {true, false}), 2304, side,
         pictureCorner, 12},
        {"JPEG arithmetic progressive picture", EncodeJpeg(picture.get(), {true, true}), 2304,
         side, pictureCorner, 12},
        {"BMP run-length end code only", BmpWithPixelData(side, side, 8, 1, Bytes({0, 1})), side,
         side, kColorBlack, 0},
        {"BMP run-length stripes", EncodeRle8Bmp(3000, side, Stripes), 3000, side,
         PackColor(225, 225, 225, 255), 0},
        {"BMP run-length black", EncodeRle8Bmp(3000, side, Black), 3000, side, kColorBlack, 0},
    };
    EXPECT_LT(cases[1].bytes.size(), raw.size() / 1000);  // deflate is really that tight
    for (const Case& c : cases) {
        Ref<Canvas> loaded = Load(c.bytes);
        ASSERT_TRUE(loaded) << c.name << ", " << c.bytes.size() << " bytes";
        EXPECT_EQ(c.width, loaded->getWidth()) << c.name;
        EXPECT_EQ(c.height, loaded->getHeight()) << c.name;
        const uint32_t corner = loaded->getPixel(c.width - 1, c.height - 1);
        EXPECT_TRUE(Near(c.color, corner, c.tolerance)) << c.name << ": " << std::hex << corner;
    }
}

// The JPEG with its last scan repeated until it has scans of them in all.
std::string WithScans(const std::string& jpeg, int scans) {
    int have = 0;
    for (size_t at = jpeg.find("\xFF\xDA"); at != std::string::npos;
         at = jpeg.find("\xFF\xDA", at + 2))
        ++have;
    const size_t last = jpeg.rfind("\xFF\xDA"), end = jpeg.size() - 2;  // before the end marker
    std::string more = jpeg.substr(0, end);
    for (int i = have; i < scans; ++i) more += jpeg.substr(last, end - last);
    return more + jpeg.substr(end);
}

bool PeekJpeg(const std::string& bytes) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(bytes));
    StreamRWops rw(s.get());
    ImageSize size;
    return PeekJpegSize(rw.get(), &size);
}

TEST(DeclaredSize, ScansBeyondWhatEncodersWriteAreRefused) {
    // Each scan of these codings may cover the whole image in a few bytes, and the decoder
    // goes over every block again for it: thousands of them make a small file decode for
    // minutes. Sequential Huffman scans are paid for by their data and are not counted.
    Ref<Canvas> picture = PictureCanvas(64, 64);
    struct Case {
        const char* name;
        std::string jpeg;
        bool counted;
    };
    const Case cases[] = {
        {"progressive", EncodeJpeg(picture.get(), {false, true}), true},
        {"arithmetic", EncodeJpeg(picture.get(), {true, false}), true},
        {"arithmetic progressive", EncodeJpeg(picture.get(), {true, true}), true},
        {"sequential", EncodeJpeg(picture.get(), {false, false}), false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Load(c.jpeg)) << c.name;
        EXPECT_TRUE(PeekJpeg(WithScans(c.jpeg, 500))) << c.name;
        EXPECT_EQ(!c.counted, PeekJpeg(WithScans(c.jpeg, 501))) << c.name;
        if (c.counted) {
            EXPECT_FALSE(Load(WithScans(c.jpeg, 501))) << c.name;
        }
    }
    // A progression repeated up to the limit still decodes.
    Ref<Canvas> most = Load(WithScans(cases[0].jpeg, 500));
    ASSERT_TRUE(most);
    EXPECT_EQ(64, most->getWidth());
}

}  // namespace
