// Damaged PNG files must fail, or load, at once. SDL_image's PNG reader ignores how much a
// read delivered, so a chunk length that runs past the end of the file once made libpng
// walk on through stale bytes forever, printing a warning for each chunk it made up.
// Loads run in a child process whose stream ends it when a decoder keeps reading at the
// end (MemoryStream::maxReadsAtEnd): a spinning decoder fails the test instead of hanging it.
#include <gtest/gtest.h>
#include <SDL_image.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include "graphics/image_file.h"
#include "graphics/stream_rwops.h"
#include "image_fixtures.h"
#include "memory_stream.h"

namespace {

using namespace image_fixtures;

// Like the damaged file that once hung the loader: an 8 x 8 RGBA image with a text chunk
// before its pixels, which are split over two data chunks; about 250 bytes.
std::string SmallPng() {
    std::string raw;
    for (int y = 0; y < 8; ++y) {
        raw += '\0';  // filter: none
        for (int x = 0; x < 8; ++x) raw += Bytes({x * 30, y * 30, 90, 200 + x});
    }
    const std::string pixels = PngWithPixelData(8, 8, raw);
    const size_t data = pixels.find("IDAT") - 4, dataLength = size_t(uint8_t(pixels[data + 3]));
    const std::string packed = pixels.substr(data + 8, dataLength);
    return std::string(kPngSignature, 8) +
           PngChunk("IHDR", Be32(8) + Be32(8) + Bytes({8, 6, 0, 0, 0})) +
           PngChunk("tEXt", std::string("Comment\0", 8) + "a small image, damaged later") +
           PngChunk("IDAT", packed.substr(0, 20)) + PngChunk("IDAT", packed.substr(20)) +
           PngChunk("IEND", "");
}

// Offsets of the chunks after the signature, in order.
std::vector<size_t> ChunkOffsets(const std::string& png) {
    std::vector<size_t> offsets;
    for (size_t at = 8; at + 12 <= png.size();) {
        offsets.push_back(at);
        const uint32_t length = uint32_t(uint8_t(png[at])) << 24 |
                                uint32_t(uint8_t(png[at + 1])) << 16 |
                                uint32_t(uint8_t(png[at + 2])) << 8 | uint8_t(png[at + 3]);
        at += 12 + length;
    }
    return offsets;
}

std::string WithChunkLength(std::string png, size_t chunk, uint32_t length) {
    png.replace(ChunkOffsets(png)[chunk], 4, Be32(length));
    return png;
}

// A decoder gets this many reads at the end of the data before the child gives up on it.
constexpr int kReadsAtEndAllowed = 16;

// Loads the bytes from a stream that ends the process when the decoder keeps reading at the
// end; readsAtEnd tells how often it read there.
Ref<Canvas> LoadWatched(const std::string& bytes, int* readsAtEnd) {
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(bytes));
    s->maxReadsAtEnd = kReadsAtEndAllowed;
    Ref<Canvas> canvas = LoadImage(s.get());
    *readsAtEnd = s->readsAtEnd;
    return canvas;
}

// Ends the child: 0 when nothing went wrong, 1 after printing what did.
[[noreturn]] void Finish(const std::string& problems) {
    std::fputs(problems.c_str(), stderr);
    std::fflush(stderr);
    std::_Exit(problems.empty() ? 0 : 1);
}

void CheckChunkLengthsPastTheEnd() {
    const std::string png = SmallPng();
    const char* const names[] = {"IHDR", "tEXt", "IDAT 1", "IDAT 2", "IEND"};
    const uint32_t lengths[] = {16u << 20, 0x7FFFFFFFu, 0xFFFFFFFFu};
    std::string problems;
    for (size_t chunk = 0; chunk < 5; ++chunk) {
        for (uint32_t length : lengths) {
            int readsAtEnd = 0;
            const bool loaded = bool(LoadWatched(WithChunkLength(png, chunk, length), &readsAtEnd));
            // libpng never reads the end chunk, so the image is whole without it.
            const bool shouldLoad = chunk == 4;
            const std::string what =
                std::string(names[chunk]) + " length " + std::to_string(length);
            if (loaded != shouldLoad) problems += what + (loaded ? ": loaded\n" : ": refused\n");
            // Refused before decoding: nothing read at the end.
            if (readsAtEnd != 0)
                problems += what + ": " + std::to_string(readsAtEnd) + " reads at the end\n";
        }
    }
    int readsAtEnd = 0;
    if (!LoadWatched(png, &readsAtEnd)) problems += "the undamaged file does not load\n";
    Finish(problems);
}

TEST(DamagedPng, ChunkLengthsPastTheEndFailBeforeDecoding) {
    EXPECT_EXIT(CheckChunkLengthsPastTheEnd(), testing::ExitedWithCode(0), "");
}

TEST(DamagedPng, ChunksAfterTheImageDataAreNotWalked) {
    // Chunks after the pixel data are never read while loading; a damaged one there keeps
    // the file loading, as it always did. Many small data chunks are walked through.
    const std::string png = SmallPng();
    const size_t end = ChunkOffsets(png)[4];
    const std::string damagedText = png.substr(0, end) + Be32(16u << 20) + "tEXt" + "x";
    EXPECT_TRUE(Load(damagedText));
    std::string raw(1 + 8 * 4, '\0');
    for (int y = 1; y < 8; ++y) raw += '\0' + std::string(8 * 4, char(y * 30));
    const std::string whole = PngWithPixelData(8, 8, raw);
    const size_t data = whole.find("IDAT") - 4, dataLength = size_t(uint8_t(whole[data + 3]));
    std::string split = whole.substr(0, data);
    for (size_t i = 0; i < dataLength; ++i)
        split += PngChunk("IDAT", whole.substr(data + 8 + i, 1));
    split += PngChunk("IEND", "");
    Ref<Canvas> fromSplit = Load(split);
    Ref<Canvas> fromWhole = Load(whole);
    EXPECT_TRUE(SameCanvas(fromWhole.get(), fromSplit.get()));
}

// libpng's warnings go to the process's standard error; this captures them in a file.
class CapturedStderr {
public:
    CapturedStderr() : file_(std::tmpfile()), saved_(dup(2)) {
        std::fflush(stderr);
        dup2(fileno(file_), 2);
    }
    ~CapturedStderr() {
        std::fflush(stderr);
        dup2(saved_, 2);
        close(saved_);
        std::fclose(file_);
    }
    long bytes() {
        std::fflush(stderr);
        struct stat info;
        return fstat(fileno(file_), &info) == 0 ? long(info.st_size) : -1;
    }

private:
    FILE* file_;
    int saved_;
};

void CheckLibpngThroughTheAdapter() {
    // The text chunk's length raised to 16 MB, straight into SDL_image's PNG reader (the
    // loader would refuse the file before): past the end of the file libpng must find
    // zeros, which end the chunk walk with an error at the next chunk header.
    const std::string damaged = WithChunkLength(SmallPng(), 1, 16u << 20);
    Ref<MemoryStream> s = Ref<MemoryStream>::adopt(new MemoryStream(damaged));
    s->maxReadsAtEnd = kReadsAtEndAllowed;
    long warnings = 0;
    SDL_Surface* surface = nullptr;
    {
        CapturedStderr captured;
        StreamRWops rw(s.get());
        surface = IMG_LoadPNG_RW(rw.get());
        warnings = captured.bytes();
    }
    std::string problems;
    if (surface) problems += "the damaged file decoded\n";
    if (s->readsAtEnd > 4) problems += std::to_string(s->readsAtEnd) + " reads at the end\n";
    if (warnings > 300) problems += std::to_string(warnings) + " bytes of warnings\n";
    SDL_FreeSurface(surface);
    Finish(problems);
}

TEST(DamagedPng, LibpngStopsAtTheEndOfTheStream) {
    EXPECT_EXIT(CheckLibpngThroughTheAdapter(), testing::ExitedWithCode(0), "");
}

void CheckMutatedPngs() {
    // 1500 copies of the small file with one to four bytes changed anywhere: every one
    // must load or fail without reading on at the end, and libpng may say only a little
    // about each.
    const std::string png = SmallPng();
    uint32_t state = 20261;
    auto next = [&state] { return state = state * 1664525u + 1013904223u; };
    std::string problems;
    int loaded = 0;
    long warnings = 0;
    {
        CapturedStderr captured;
        for (int round = 0; round < 1500; ++round) {
            std::string bytes = png;
            for (int flips = 1 + next() % 4; flips > 0; --flips)
                bytes[(next() >> 8) % bytes.size()] = char(next() >> 24);
            int readsAtEnd = 0;
            if (LoadWatched(bytes, &readsAtEnd)) ++loaded;
            if (readsAtEnd > 2)
                problems += "mutant " + std::to_string(round) + ": " + std::to_string(readsAtEnd) +
                            " reads at the end\n";
        }
        warnings = captured.bytes();
    }
    if (loaded < 100) problems += "only " + std::to_string(loaded) + " mutants loaded\n";
    if (warnings > 1500 * 200) problems += std::to_string(warnings) + " bytes of warnings\n";
    Finish(problems);
}

TEST(DamagedPng, MutatedPngsLoadOrFailAtOnce) {
    EXPECT_EXIT(CheckMutatedPngs(), testing::ExitedWithCode(0), "");
}

}  // namespace
