#include "audio/sound_decoder.h"
#include <algorithm>
#include <cstdio>
#include <new>
#include <AL/alext.h>
#include "core/out_of_memory.h"

namespace {

struct ChannelLayout {
    int channels;
    const char* format;  // the mixer's name for the 16-bit format of that layout
};

// Decoders interleave multi-channel audio in the same order the mixer expects.
constexpr ChannelLayout kLayouts[] = {
    {1, "AL_FORMAT_MONO16"},  {2, "AL_FORMAT_STEREO16"}, {4, "AL_FORMAT_QUAD16"},
    {6, "AL_FORMAT_51CHN16"}, {7, "AL_FORMAT_61CHN16"},  {8, "AL_FORMAT_71CHN16"},
};

ALenum FormatFor(int channels) {
    for (const ChannelLayout& layout : kLayouts) {
        if (layout.channels == channels) return alGetEnumValue(layout.format);
    }
    return AL_NONE;
}

// Frames decoded per step of readAll.
constexpr int32_t kReadAllFrames = 16384;
// The most frames readAll reserves before it has seen them decoded.
constexpr int64_t kInitialFrames = 1 << 20;

}  // namespace

std::unique_ptr<SoundDecoder> SoundDecoder::Open(IStream* stream) {
    // A sound is the whole stream, wherever earlier reads or writes left its position.
    if (!stream->seek(0, IStream::BEG)) return nullptr;
    auto io = std::make_unique<StreamSoundIO>(stream);
    SF_INFO info = {};
    SoundFilePtr file(sf_open_virtual(StreamSoundIO::callbacks(), SFM_READ, &info, io.get()));
    if (!file) return nullptr;
    const ALenum format = FormatFor(info.channels);
    if (format == AL_NONE || format == -1 || info.samplerate <= 0 || info.frames < 0)
        return nullptr;
    // Float data is scaled into the 16-bit range instead of being clipped.
    sf_command(file.get(), SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
    SoundDecoder* decoder =
        new (std::nothrow) SoundDecoder(std::move(io), std::move(file), info, format);
    if (!decoder) throw OutOfMemory();
    return std::unique_ptr<SoundDecoder>(decoder);
}

SoundDecoder::SoundDecoder(std::unique_ptr<StreamSoundIO> io, SoundFilePtr file,
                           const SF_INFO& info, ALenum format)
    : io_(std::move(io)), file_(std::move(file)), info_(info), format_(format),
      seekable_(info.seekable != 0 && info.frames < SF_COUNT_MAX) {}

int32_t SoundDecoder::read(int16_t* out, int32_t count) {
    const sf_count_t got = sf_readf_short(file_.get(), out, count);
    return got > 0 ? static_cast<int32_t>(got) : 0;
}

bool SoundDecoder::seek(int64_t frame) {
    return seekable_ && sf_seek(file_.get(), frame, SEEK_SET) == frame;
}

bool SoundDecoder::readAll(std::vector<int16_t>& samples, int64_t maxBytes) {
    const size_t step = static_cast<size_t>(kReadAllFrames) * info_.channels;
    const size_t maxSamples = static_cast<size_t>(maxBytes / static_cast<int64_t>(sizeof(int16_t)));
    samples.clear();
    // The declared length sizes only the first reservation, and that within a bound.
    const int64_t firstFrames = std::min<int64_t>(info_.frames, kInitialFrames);
    samples.reserve(static_cast<size_t>(firstFrames) * info_.channels + step);
    for (;;) {
        const size_t used = samples.size();
        if (used + step > maxSamples) return false;
        samples.resize(used + step);
        const int32_t got = read(samples.data() + used, kReadAllFrames);
        samples.resize(used + static_cast<size_t>(got) * info_.channels);
        if (got == 0) break;
    }
    // Data that promises frames and yields none, or fewer than it declares, is damaged
    // (cut short, say).
    const int64_t decoded = static_cast<int64_t>(samples.size() / info_.channels);
    if (decoded == 0) return info_.frames == 0;
    return !seekable_ || decoded >= info_.frames;
}
