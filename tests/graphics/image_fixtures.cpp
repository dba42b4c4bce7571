/*
 * Turns canvases into image files held in std::string, which a test can cut or alter and hand to
 * Load. SDL's writers run through EncodeWith, which captures their output in a MemoryStream;
 * SavePng goes through SaveImage, and the other encoders build the bytes themselves or with
 * libjpeg. Pixel memory is read as R, G, B, A bytes without row padding. The strings may contain
 * zero bytes, so their length comes from size().
 */
#include "image_fixtures.h"
#include <gtest/gtest.h>
#include <SDL_image.h>
#include <jpeglib.h>
#include <sys/resource.h>
#include <zlib.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "graphics/image_file.h"
#include "graphics/stream_rwops.h"
#include "io/blob.h"
#include "memory_stream.h"

namespace image_fixtures {

const char kPngSignature[] = "\x89PNG\r\n\x1a\n";

// Red tells the column and green the row, so the opaque variant is distinct too: pixel (2, 1) is
// 80, 90, 195 with alpha 60 + 100 + 1 = 161.
Ref<Canvas> SampleCanvas(bool opaque) {
    Ref<Canvas> c = NewCanvas(5, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 5; ++x)
            c->setPixel(x, y,
                        PackColor(40 * x, 90 * y, 255 - 30 * x, opaque ? 255 : 60 + 50 * x + y));
    return c;
}

bool SameCanvas(const Canvas* a, const Canvas* b) {
    // The sizes are compared first so that memcmp stays within both buffers; two nulls count as
    // different.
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
    // The view borrows the canvas's pixels without copying, so it is only read, and freeing it
    // leaves them alone.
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
// Le16 drops the upper half, so 0x01020304 becomes 04 03 and then 02 01.
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }
std::string Le16(uint32_t v) { return {char(v), char(v >> 8)}; }
std::string Bytes(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

std::string EncodeTga(const Canvas* c) {
    std::string t(18, '\0');
    t[2] = 2;
    t.replace(12, 2, Le16(c->getWidth()));
    t.replace(14, 2, Le16(c->getHeight()));
    t[16] = 32;
    // 0x28 is bit 5, top row first, plus 8 for the number of alpha bits.
    t[17] = 0x28;
    for (int32_t i = 0; i < c->getPixelCount(); ++i) {
        const uint8_t* p = c->getPixels() + i * 4;
        t += {char(p[2]), char(p[1]), char(p[0]), char(p[3])};
    }
    return t;
}

std::string EncodeQoi(const Canvas* c) {
    std::string q = "qoif" + Be32(c->getWidth()) + Be32(c->getHeight()) + Bytes({4, 0});
    for (int32_t i = 0; i < c->getPixelCount(); ++i) {
        const uint8_t* p = c->getPixels() + i * 4;
        // Five bytes a pixel with no reference to earlier ones: the 5 x 3 sample takes 14 + 75 + 8
        // = 97 bytes.
        q += {char(0xFF), char(p[0]), char(p[1]), char(p[2]), char(p[3])};
    }
    return q + std::string(7, '\0') + "\x01";
}

std::string EncodePcx(const Canvas* c) {
    const int32_t w = c->getWidth(), h = c->getHeight();
    // The corner fields are inclusive, hence w - 1 and h - 1. The zero runs place the plane count
    // at byte 65 and fill the header up to 128 bytes.
    std::string p = Bytes({10, 5, 1, 8}) + Le16(0) + Le16(0) + Le16(w - 1) + Le16(h - 1) +
                    std::string(53, '\0') + Bytes({3}) + Le16(w) + std::string(60, '\0');
    for (int32_t y = 0; y < h; ++y) {
        std::string row;
        for (int plane = 0; plane < 3; ++plane)
            for (int32_t x = 0; x < w; ++x) row += char(c->getRow(y)[x * 4 + plane]);
        for (size_t i = 0; i < row.size();) {
            size_t run = 1;
            while (i + run < row.size() && run < 63 && row[i + run] == row[i]) ++run;
            // The top two bits mark a count, so a lone 0xC8 must become C1 C8, while a lone 0x28
            // stands as itself. Five zeros become C5 00, and 63 is the most that six bits hold.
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

std::string PngChunk(const std::string& type, const std::string& data) {
    std::string body = type + data;
    // The CRC covers the type and the data but not the length.
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()));
    return Be32(uint32_t(data.size())) + body + Be32(uint32_t(crc));
}

std::string PngWithPixelData(uint32_t width, uint32_t height, const std::string& raw) {
    // compress2 reads packedSize as the room available and writes back the bytes used, so the
    // string is cut to it afterwards.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::string packed(packedSize, '\0');
    EXPECT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize,
                              reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 9));
    packed.resize(packedSize);
    return std::string(kPngSignature, 8) +
           PngChunk("IHDR", Be32(width) + Be32(height) + Bytes({8, 6, 0, 0, 0})) +
           PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

int64_t PeakMemory() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    // Linux reports kilobytes. The peak never falls, so a caller measures growth from an earlier
    // reading.
    return int64_t(usage.ru_maxrss) * 1024;
}

Ref<Canvas> PictureCanvas(int32_t width, int32_t height) {
    Ref<Canvas> c = NewCanvas(width, height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            c->setPixel(x, y, PackColor(x * 255 / width, y * 255 / height,
                                        (x / 64 + y / 64) % 2 ? 200 : 40, 255));
    return c;
}

std::string EncodeJpeg(const Canvas* c, JpegCoding coding) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &bytes, &size);
    info.image_width = JDIMENSION(c->getWidth());
    info.image_height = JDIMENSION(c->getHeight());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // This resets the coding options and depends on in_color_space, so the colour space is set
    // before it and quality, arithmetic coding and progression after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    info.arith_code = coding.arithmetic;
    if (coding.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::string row(size_t(c->getWidth()) * 3, '\0');
    for (int32_t y = 0; y < c->getHeight(); ++y) {
        for (int32_t x = 0; x < c->getWidth(); ++x)
            std::memcpy(&row[size_t(x) * 3], c->getRow(y) + x * 4, 3);
        JSAMPROW rows[1] = {reinterpret_cast<JSAMPLE*>(&row[0])};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::string jpeg(reinterpret_cast<const char*>(bytes), size);
    // jpeg_mem_dest let libjpeg allocate this buffer, and destroying info does not release it.
    std::free(bytes);
    return jpeg;
}

std::string BmpWithPixelData(int32_t width, int32_t height, int bitsPerPixel,
                             uint32_t compression, const std::string& body) {
    const int colors = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    // A depth of 8 gives 256 palette entries of 4 bytes and offset 1078; a depth of 24 gives none
    // and offset 54.
    const uint32_t dataOffset = 14 + 40 + uint32_t(colors) * 4;
    std::string bmp = "BM" + Le32(dataOffset + uint32_t(body.size())) + Le32(0) +
                      Le32(dataOffset) + Le32(40) + Le32(uint32_t(width)) +
                      Le32(uint32_t(height)) + Le16(1) + Le16(uint32_t(bitsPerPixel)) +
                      Le32(compression) + Le32(uint32_t(body.size())) + Le32(2835) +
                      Le32(2835) + Le32(uint32_t(colors)) + Le32(0);
    for (int i = 0; i < colors; ++i) {
        const int grey = i * 255 / (colors - 1);
        bmp += Bytes({grey, grey, grey, 0});
    }
    return bmp + body;
}

std::string EncodeRle8Bmp(int32_t width, int32_t height, uint8_t (*index)(int32_t x, int32_t y)) {
    std::string data;
    for (int32_t y = height - 1; y >= 0; --y) {
        for (int32_t x = 0; x < width;) {
            // A count byte of 0 introduces the escape codes, so runs start at 1 and stop at 255:
            // 600 equal indices become 255, 255 and 90.
            int32_t run = 1;
            while (x + run < width && run < 255 && index(x + run, y) == index(x, y)) ++run;
            data += Bytes({run, index(x, y)});
            x += run;
        }
        data += Bytes({0, 0});  // end of line
    }
    return BmpWithPixelData(width, height, 8, 1, data + Bytes({0, 1}));  // end of bitmap
}

}  // namespace image_fixtures
