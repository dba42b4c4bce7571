#pragma once
#include <string>
#include "graphics/canvas.h"
#include "io/stream.h"

// The ways scripts load and save images, with the one message each failure reports.
enum class ImageStatus {
    Ok,
    CouldNotOpenFile,
    InvalidStream,
    CouldNotLoadImage,
    CouldNotSaveImage
};

// The script error text of a failed status ("" for Ok).
const char* ImageStatusMessage(ImageStatus status);

// By virtual path (opened IN / OUT and released again before returning).
ImageStatus LoadImageFile(const std::string& path, Ref<Canvas>& canvas);
ImageStatus SaveImageFile(const std::string& path, const Canvas* canvas);
// Through a stream that must be open and readable / writeable.
ImageStatus LoadImageStream(IStream* stream, Ref<Canvas>& canvas);
ImageStatus SaveImageStream(IStream* stream, const Canvas* canvas);
