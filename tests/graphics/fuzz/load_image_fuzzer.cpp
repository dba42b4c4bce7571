// Feeds arbitrary bytes to the image loader through a Blob. Whatever loads must survive a
// PNG round trip unchanged. Images are capped at 4 Mpixels: larger ones are legal but only
// cost memory and time.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "graphics/image_file.h"
#include "io/blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 24)) return 0;
    Blob* blob = NewBlob(static_cast<int32_t>(size));
    if (size) std::memcpy(blob->data(), data, size);
    const uint64_t maxPixels = uint64_t(1) << 22;
    Canvas* canvas = LoadImage(blob, maxPixels);
    blob->unref();
    if (!canvas) return 0;
    Blob* png = NewBlob(0);
    if (!SaveImage(png, canvas) || !png->seek(0, IStream::BEG)) std::abort();
    Canvas* again = LoadImage(png);
    png->unref();
    size_t bytes = size_t(canvas->getPixelCount()) * 4;
    if (!again || again->getWidth() != canvas->getWidth() ||
        again->getHeight() != canvas->getHeight() ||
        std::memcmp(again->getPixels(), canvas->getPixels(), bytes) != 0)
        std::abort();
    again->unref();
    canvas->unref();
    return 0;
}
