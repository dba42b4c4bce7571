// Feeds arbitrary bytes to the font loader through a Blob (Font.LoadFromStream's road), and
// lays out and renders a short text with whatever loads: every glyph kind (kerning pairs, a
// tab, a line break, a glyph reaching left, a missing glyph, an invalid byte, an overlaid
// combining mark). The canvas must be exactly as large as the measured box. The pixel size
// comes from the input's length, so mutations try several. Canvases are capped at 4 Mpixels:
// a damaged font's metrics may ask for larger ones, which are legal but only cost memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include "graphics/font.h"
#include "graphics/text_canvas.h"
#include "graphics/text_layout.h"
#include "io/blob.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (size_t(1) << 24)) return 0;
    static const int32_t kSizes[] = {1, 7, 16, 33, 90};
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(size));
    if (size) std::memcpy(blob->data(), data, size);
    Ref<Font> font;
    if (LoadFontStream(blob.get(), kSizes[size % 5], font) != FontStatus::Ok) return 0;
    static const char kText[] = "AVTo j\xC3\xA5\tW\n\xFF\xE4\xB8\x80 O\xCC\xB8.";
    const size_t length = sizeof kText - 1;
    TextBox box = MeasureText(*font.get(), kText, length);
    if (box.lines != 2 || box.width < 0 || box.penStart < 0) std::abort();
    if (box.width > (int64_t(1) << 22) || box.height > (int64_t(1) << 22) ||
        box.width * box.height > (int64_t(1) << 22))
        return 0;
    Ref<Canvas> canvas = RenderTextCanvas(*font.get(), kText, length, 0x336699CCu);
    if (!canvas) return 0;  // beyond the canvas limit: a valid answer
    if (canvas->getWidth() != std::max<int64_t>(1, box.width) ||
        canvas->getHeight() != std::max<int64_t>(1, box.height))
        std::abort();
    return 0;
}
