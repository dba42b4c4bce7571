#pragma once
#include "graphics/canvas.h"
#include "io/stream.h"

// Decodes the image at the stream's current position into a new canvas.
// Empty when the stream is missing or unreadable, the data is not an image of a known
// format, is damaged, declares more than maxPixels pixels (by default what a canvas may
// hold), declares more pixels than the rest of the stream could plausibly encode, or has
// parts that run past its end (image_size.h). The stream is left wherever decoding
// stopped. Throws OutOfMemory only when the canvas cannot be allocated.
Ref<Canvas> LoadImage(IStream* stream, uint64_t maxPixels = Canvas::kMaxPixels);

// Writes the canvas as PNG at the stream's position. False when the stream is missing or
// not writeable, or when any byte could not be written.
bool SaveImage(IStream* stream, const Canvas* canvas);
