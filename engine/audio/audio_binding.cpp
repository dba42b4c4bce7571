// What the Sound and SoundEffect bindings share, and the audio module's registration.
#include <string>
#include "audio/audio_binding.h"
#include "audio/pitch_pan.h"
#include "script/register.h"

Ref<File> OpenSoundFile(const char* filename, SQInteger length) {
    return OpenFile(std::string(filename, length), File::IN);
}

// The size is found by seeking to the end and asking for the position, so a 100-byte stream
// standing at 40 gives a 100-byte copy and is put back at 40.
Ref<Blob> CopyOfStream(IStream* stream) {
    if (!stream->isReadable()) return {};
    const int32_t position = stream->tell();
    if (position < 0 || !stream->seek(0, IStream::END)) return {};
    const int32_t size = stream->tell();
    Ref<Blob> copy;
    if (size >= 0 && stream->seek(0, IStream::BEG)) {
        copy = NewBlob(size);
        // A short read drops the whole copy, so the caller never gets a partly filled blob.
        if (stream->read(copy->data(), size) != size) copy = Ref<Blob>();
    }
    // Reached after a failed rewind or short read too, so the script's position is put back in
    // those cases as well.
    stream->seek(position, IStream::BEG);
    return copy;
}

bool FetchPitchValue(Args& args, int32_t& pitch) {
    const SQInteger value = args.integer(2, "value");
    // The range is tested before narrowing: with a 64-bit SQInteger, 4294967296 would otherwise
    // become 0.
    args.check(value >= kMinPitch && value <= kMaxPitch, "Invalid pitch");
    // Assigned even when a check has failed, so callers must test the result before using pitch.
    pitch = static_cast<int32_t>(value);
    return !args.failed();
}

bool FetchPanValue(Args& args, int32_t& pan) {
    const SQInteger value = args.integer(2, "value");
    args.check(value >= kMinPan && value <= kMaxPan, "Invalid pan");
    pan = static_cast<int32_t>(value);
    return !args.failed();
}

// Only the closing ")>" is added here, so prefix must supply the matching opening characters. The
// result 1 tells Squirrel that one value is returned, so a native closure can return this call
// directly.
SQInteger PushSoundDescription(HSQUIRRELVM v, const char* prefix, const void* self) {
    char address[32];
    std::string text = prefix;
    text += FormatAddress(self, address, sizeof address);
    text += ")>";
    sq_pushstring(v, text.data(), static_cast<SQInteger>(text.size()));
    return 1;
}

void RegisterAudio(HSQUIRRELVM v) {
    // No count is passed along with the list; the null entry marks its end.
    static const ScriptClass* const kClasses[] = {&SoundClass, &SoundEffectClass, nullptr};
    RegisterModule(v, kClasses, nullptr, nullptr);
}
