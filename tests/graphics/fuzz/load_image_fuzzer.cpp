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
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(size));
    if (size) std::memcpy(blob->data(), data, size);
    const uint64_t maxPixels = uint64_t(1) << 22;
    Ref<Canvas> canvas = LoadImage(blob.get(), maxPixels);
    blob.reset();
    if (!canvas) return 0;
    Ref<Blob> png = NewBlob(0);
    if (!SaveImage(png.get(), canvas.get()) || !png->seek(0, IStream::BEG)) std::abort();
    Ref<Canvas> again = LoadImage(png.get());
    png.reset();
    size_t bytes = size_t(canvas->getPixelCount()) * 4;
    if (!again || again->getWidth() != canvas->getWidth() ||
        again->getHeight() != canvas->getHeight() ||
        std::memcmp(again->getPixels(), canvas->getPixels(), bytes) != 0)
        std::abort();
    return 0;
}
