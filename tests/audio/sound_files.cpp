/*
 * Encodes generated sine tones with libsndfile straight into memory, and copies the result into
 * blobs that a loader can read. Encode gives the library a table of callbacks plus a MemoryFile on
 * its own stack, which each callback gets back as its user pointer. The library works on those
 * bytes and that position until it is closed.
 */
#include "sound_files.h"
#include <cmath>
#include <cstring>
#include <vector>
#include <sndfile.h>

namespace sound_files {
namespace {

// A growing in-memory file for the encoder to write into.
struct MemoryFile {
    std::string bytes;
    sf_count_t position = 0;
};

sf_count_t Length(void* user) { return static_cast<MemoryFile*>(user)->bytes.size(); }

sf_count_t Seek(sf_count_t offset, int whence, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t base = whence == SEEK_SET   ? 0
                            : whence == SEEK_CUR ? file->position
                                                 : static_cast<sf_count_t>(file->bytes.size());
    // A position past the end is accepted: with 4 bytes and position 10, a 2-byte Write grows the
    // string to 12 and the gap is filled with zeros.
    if (base + offset < 0) return -1;
    file->position = base + offset;
    return file->position;
}

sf_count_t Read(void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const sf_count_t size = static_cast<sf_count_t>(file->bytes.size());
    if (file->position >= size) return 0;
    const sf_count_t n = std::min(count, size - file->position);
    std::memcpy(buffer, file->bytes.data() + file->position, static_cast<size_t>(n));
    file->position += n;
    return n;
}

sf_count_t Write(const void* buffer, sf_count_t count, void* user) {
    auto* file = static_cast<MemoryFile*>(user);
    const size_t end = static_cast<size_t>(file->position + count);
    // Resizing only to grow lets the encoder go back and rewrite its header without cutting off
    // the data behind it.
    if (end > file->bytes.size()) file->bytes.resize(end);
    std::memcpy(&file->bytes[static_cast<size_t>(file->position)], buffer, static_cast<size_t>(count));
    file->position += count;
    return count;
}

sf_count_t Tell(void* user) { return static_cast<MemoryFile*>(user)->position; }

}  // namespace

std::string Encode(const Tone& tone) {
    SF_VIRTUAL_IO io = {Length, Seek, Read, Write, Tell};
    MemoryFile file;
    SF_INFO info = {};
    info.samplerate = tone.sampleRate;
    info.channels = tone.channels;
    info.format = tone.format;
    SNDFILE* out = sf_open_virtual(&io, SFM_WRITE, &info, &file);
    if (!out) return {};
    std::vector<float> samples(static_cast<size_t>(tone.frames) * tone.channels);
    const double step = 2.0 * M_PI * tone.frequency / tone.sampleRate;
    for (int32_t frame = 0; frame < tone.frames; ++frame) {
        const float value = static_cast<float>(tone.amplitude * std::sin(step * frame));
        for (int32_t channel = 0; channel < tone.channels; ++channel)
            samples[static_cast<size_t>(frame) * tone.channels + channel] = value;
    }
    const sf_count_t written = sf_writef_float(out, samples.data(), tone.frames);
    // Closing writes what the encoder still holds back and completes the header through the
    // callbacks, so the bytes are taken only afterwards.
    sf_close(out);
    // A short write gives the empty string too, the same answer as a refused format.
    return written == tone.frames ? file.bytes : std::string();
}

Ref<Blob> MakeBlob(const std::string& bytes) {
    Ref<Blob> blob = NewBlob(static_cast<int32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(blob->data(), bytes.data(), bytes.size());
    return blob;
}

}  // namespace sound_files
