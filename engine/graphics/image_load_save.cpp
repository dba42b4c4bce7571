/*
 * Loads and saves canvases by path or through a caller's stream and reduces each outcome to one
 * ImageStatus. The path functions open the file themselves, while the stream functions check the
 * one they are given. ImageStatusMessage then turns the status into text by searching a table.
 */
#include "graphics/image_load_save.h"
#include "graphics/image_file.h"
#include "io/file.h"

namespace {

struct StatusText {
    ImageStatus status;
    const char* message;
};
const StatusText kStatusTexts[] = {
    {ImageStatus::Ok, ""},
    {ImageStatus::CouldNotOpenFile, "Could not open file"},
    {ImageStatus::InvalidStream, "Invalid stream"},
    {ImageStatus::CouldNotLoadImage, "Could not load image"},
    {ImageStatus::CouldNotSaveImage, "Could not save image"},
};

}  // namespace

const char* ImageStatusMessage(ImageStatus status) {
    for (const StatusText& row : kStatusTexts)
        if (row.status == status) return row.message;
    // A status without a row gives the same empty text as Ok, so a new failure status needs its
    // own row.
    return "";
}

ImageStatus LoadImageFile(const std::string& path, Ref<Canvas>& canvas) {
    Ref<File> file = OpenFile(path, File::IN);
    if (!file) return ImageStatus::CouldNotOpenFile;
    // A failed load leaves canvas null, whereas a failed open returns earlier and leaves the
    // caller's canvas as it was.
    canvas = LoadImage(file.get());
    return canvas ? ImageStatus::Ok : ImageStatus::CouldNotLoadImage;
}

ImageStatus SaveImageFile(const std::string& path, const Canvas* canvas) {
    Ref<File> file = OpenFile(path, File::OUT);
    if (!file) return ImageStatus::CouldNotOpenFile;
    // Flushing here makes a full disk show up as a failed save, not at the silent close.
    bool saved = SaveImage(file.get(), canvas) && file->flush();
    return saved ? ImageStatus::Ok : ImageStatus::CouldNotSaveImage;
}

ImageStatus LoadImageStream(IStream* stream, Ref<Canvas>& canvas) {
    if (!stream || !stream->isOpen() || !stream->isReadable()) return ImageStatus::InvalidStream;
    canvas = LoadImage(stream);
    return canvas ? ImageStatus::Ok : ImageStatus::CouldNotLoadImage;
}

ImageStatus SaveImageStream(IStream* stream, const Canvas* canvas) {
    if (!stream || !stream->isOpen() || !stream->isWriteable()) return ImageStatus::InvalidStream;
    // Unlike SaveImageFile, this does not flush, so a write error that shows up only at a later
    // flush is not in this status.
    return SaveImage(stream, canvas) ? ImageStatus::Ok : ImageStatus::CouldNotSaveImage;
}
