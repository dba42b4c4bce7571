/*
 * Holds the property setters that both kinds of sound share, and the loaders that turn a stream
 * into something playable. A setter stores the converted or clamped value first and then sends the
 * stored one to the source, so the getters never ask the mixer. The loaders check the stream, the
 * device and the decoder in turn and return null at the first that fails.
 */
#include "audio/sound.h"
#include "audio/buffered_sound.h"
#include "audio/sound_decoder.h"
#include "audio/sound_effect.h"
#include "audio/streamed_sound.h"
#include "audio/volume.h"
#include "core/out_of_memory.h"

Sound::Sound(std::shared_ptr<AudioDevice> device, MixerSource source, int32_t channels)
    : device_(std::move(device)), source_(std::move(source)), channels_(channels) {}

int32_t Sound::getVolume() { return GainToPercent(gain_); }

void Sound::setVolume(int32_t volume) {
    gain_ = PercentToGain(volume);
    alSourcef(source(), AL_GAIN, MixerGain(gain_));
}

void Sound::setPitch(int32_t pitch) {
    pitch_ = ClampPitch(pitch);
    SetSourcePitch(source(), pitch_);
}

void Sound::setPan(int32_t pan) {
    pan_ = ClampPan(pan);
    SetSourcePan(source(), channels_, pan_);
}

namespace {

// Runs a loader; whatever it had taken is already released by its own holders when
// memory runs out, and the failure reaches the caller as the engine's OutOfMemory.
template <class Load>
auto Loading(Load load) -> decltype(load()) {
    try {
        return load();
    } catch (const OutOfMemory&) {
        // Listed first so that an OutOfMemory already thrown leaves unchanged, even if the handler
        // below would match it too.
        throw;
    } catch (const std::bad_alloc&) {
        throw OutOfMemory();
    }
}

}  // namespace

Ref<ISound> LoadSound(IStream* stream, bool streaming) {
    if (!stream || !stream->isReadable()) return nullptr;
    return Loading([&]() -> Ref<ISound> {
        // This one reference is moved into the sound, which keeps the device alive even if the
        // current one is replaced meanwhile.
        std::shared_ptr<AudioDevice> device = CurrentAudioDevice();
        if (!device) return nullptr;
        std::unique_ptr<SoundDecoder> decoder = SoundDecoder::Open(stream);
        if (!decoder) return nullptr;
        if (streaming) return StreamedSound::Create(std::move(device), std::move(decoder));
        // The decoder is only lent here: Create reads it to its end, and it is destroyed when this
        // lambda returns.
        return BufferedSound::Create(std::move(device), *decoder);
    });
}

Ref<ISoundEffect> LoadSoundEffect(IStream* stream) {
    if (!stream || !stream->isReadable()) return nullptr;
    return Loading([&]() -> Ref<ISoundEffect> {
        std::shared_ptr<AudioDevice> device = CurrentAudioDevice();
        if (!device) return nullptr;
        std::unique_ptr<SoundDecoder> decoder = SoundDecoder::Open(stream);
        if (!decoder) return nullptr;
        return SoundEffect::Create(std::move(device), *decoder);
    });
}
