// Script classes Sound and SoundEffect, loaded from files by virtual path or from streams.
#include <cstring>
#include <string>
#include "audio/audio_binding.h"
#include "io/blob.h"
#include "io/file.h"
#include "script/register.h"

namespace {

// ---- shared by both classes -------------------------------------------------------------

// The file named by a virtual path, opened for reading; null when it cannot be. The whole
// name is passed, zero bytes included, so the path resolver refuses such a name.
Ref<File> OpenForReading(const char* filename, SQInteger length) {
    return OpenFile(std::string(filename, length), File::IN);
}

// A private copy of all the stream holds, its position left as it was; null when it cannot
// be read whole. A streamed sound is read by the audio thread while the script goes on
// using (reading, writing, closing) the stream it passed on its own thread: the sound reads
// the copy, which nothing else can reach.
Ref<Blob> CopyOfStream(IStream* stream) {
    if (!stream->isReadable()) return {};
    const int32_t position = stream->tell();
    if (position < 0 || !stream->seek(0, IStream::END)) return {};
    const int32_t size = stream->tell();
    Ref<Blob> copy;
    if (size >= 0 && stream->seek(0, IStream::BEG)) {
        copy = NewBlob(size);
        if (stream->read(copy->data(), size) != size) copy = Ref<Blob>();
    }
    stream->seek(position, IStream::BEG);
    return copy;
}

template <class Native>
SQInteger PushDescription(HSQUIRRELVM v, const char* prefix, Native* self) {
    char address[32];
    std::string text = prefix;
    text += FormatAddress(self, address, sizeof address);
    text += ")>";
    sq_pushstring(v, text.data(), static_cast<SQInteger>(text.size()));
    return 1;
}

// ---- Sound --------------------------------------------------------------------------------

// The playback members: no arguments looked at, nothing returned.
template <void (ISound::*Operation)()>
SQInteger soundCall(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    if (args.failed()) return args.error();
    (self->*Operation)();
    return 0;
}

template <bool (ISound::*Query)()>
SQInteger soundQuery(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    if (args.failed()) return args.error();
    sq_pushbool(v, (self->*Query)());
    return 1;
}

// One script-visible member of Sound: how to read it, and how to write it (null when it
// cannot be written). A writer fetches argument 2 itself, so the value's check is its own.
struct SoundMember {
    const char* key;
    void (*read)(HSQUIRRELVM v, ISound* sound);
    bool (*write)(Args& args, ISound* sound);
};

bool WriteRepeat(Args& args, ISound* sound) {
    const bool repeat = args.boolean(2, "value");
    if (args.failed()) return false;
    sound->setRepeat(repeat);
    return true;
}

bool WriteVolume(Args& args, ISound* sound) {
    const SQInteger volume = args.integer(2, "value");
    if (args.failed()) return false;
    sound->setVolume(volume);
    return true;
}

bool WritePosition(Args& args, ISound* sound) {
    const SQInteger position = args.integer(2, "value");
    if (args.failed()) return false;
    sound->setPosition(position);
    return true;
}

// Reading tests the keys in this order; writing skips the read-only "length".
const SoundMember kSoundMembers[] = {
    {"length", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getLength()); }, nullptr},
    {"repeat", [](HSQUIRRELVM v, ISound* s) { sq_pushbool(v, s->getRepeat()); }, WriteRepeat},
    {"volume", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getVolume()); }, WriteVolume},
    {"position", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getPosition()); },
     WritePosition},
};

const SoundMember* FindSoundMember(const char* key, bool writing) {
    for (const SoundMember& member : kSoundMembers) {
        if (writing && !member.write) continue;
        if (std::strcmp(member.key, key) == 0) return &member;
    }
    return nullptr;
}

SQInteger soundGet(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    args.exactCount(1);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    const SoundMember* member = FindSoundMember(index, false);
    if (!member) return ThrowMissingMember(v);
    member->read(v, self);
    return 1;
}

SQInteger soundSet(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    args.exactCount(2);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    const SoundMember* member = FindSoundMember(index, true);
    if (!member) return ThrowMissingMember(v);
    if (!member->write(args, self)) return args.error();
    return 0;
}

SQInteger soundToString(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    if (args.failed()) return args.error();
    return PushDescription(v, "<Sound instance at ", self);
}

// Hands the loaded sound to a new instance, or raises the loaders' failure.
SQInteger PushLoadedSound(HSQUIRRELVM v, const Ref<ISound>& sound) {
    if (!sound) return RaiseScriptError(v, "Could not load sound");
    PushSound(v, sound.get());
    return 1;
}

SQInteger soundLoad(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    const bool streaming = args.optBoolean(2, "streaming", false);
    if (args.failed()) return args.error();
    Ref<File> file = OpenForReading(filename, length);
    if (!file) return RaiseScriptError(v, "Could not open file");
    return PushLoadedSound(v, LoadSound(file.get(), streaming));
}

SQInteger soundLoadFromStream(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    const bool streaming = args.optBoolean(2, "streaming", false);
    if (args.failed()) return args.error();
    if (!streaming) return PushLoadedSound(v, LoadSound(stream, false));
    Ref<Blob> copy = CopyOfStream(stream);
    return PushLoadedSound(v, copy ? LoadSound(copy.get(), true) : nullptr);
}

const FunctionEntry kSoundMethods[] = {
    {"play", soundCall<&ISound::play>},
    {"stop", soundCall<&ISound::stop>},
    {"reset", soundCall<&ISound::reset>},
    {"isPlaying", soundQuery<&ISound::isPlaying>},
    {"isSeekable", soundQuery<&ISound::isSeekable>},
    {"_get", soundGet},
    {"_set", soundSet},
    {"_typeof", TypeOf<kSoundType>},
    {"_tostring", soundToString},
    {nullptr, nullptr}};

const FunctionEntry kSoundStatics[] = {
    {"Load", soundLoad},
    {"LoadFromStream", soundLoadFromStream},
    {nullptr, nullptr}};

// ---- SoundEffect --------------------------------------------------------------------------

template <void (ISoundEffect::*Operation)()>
SQInteger effectCall(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    if (args.failed()) return args.error();
    (self->*Operation)();
    return 0;
}

bool IsVolume(const char* key) { return std::strcmp(key, "volume") == 0; }

SQInteger effectGet(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    args.exactCount(1);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    if (!IsVolume(index)) return ThrowMissingMember(v);
    sq_pushinteger(v, self->getVolume());
    return 1;
}

SQInteger effectSet(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    args.exactCount(2);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    if (!IsVolume(index)) return ThrowMissingMember(v);
    const SQInteger volume = args.integer(2, "value");
    if (args.failed()) return args.error();
    self->setVolume(volume);
    return 0;
}

SQInteger effectToString(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    if (args.failed()) return args.error();
    return PushDescription(v, "<SoundEffect instance at ", self);
}

SQInteger PushLoadedEffect(HSQUIRRELVM v, const Ref<ISoundEffect>& effect) {
    if (!effect) return RaiseScriptError(v, "Could not load sound");
    PushSoundEffect(v, effect.get());
    return 1;
}

SQInteger effectLoad(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    if (args.failed()) return args.error();
    Ref<File> file = OpenForReading(filename, length);
    if (!file) return RaiseScriptError(v, "Could not open file");
    return PushLoadedEffect(v, LoadSoundEffect(file.get()));
}

SQInteger effectLoadFromStream(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    if (args.failed()) return args.error();
    return PushLoadedEffect(v, LoadSoundEffect(stream));
}

const FunctionEntry kEffectMethods[] = {
    {"play", effectCall<&ISoundEffect::play>},
    {"stop", effectCall<&ISoundEffect::stop>},
    {"_get", effectGet},
    {"_set", effectSet},
    {"_typeof", TypeOf<kSoundEffectType>},
    {"_tostring", effectToString},
    {nullptr, nullptr}};

const FunctionEntry kEffectStatics[] = {
    {"Load", effectLoad},
    {"LoadFromStream", effectLoadFromStream},
    {nullptr, nullptr}};

}  // namespace

const ScriptClass SoundClass{kSoundType, nullptr, 0, kSoundMethods, kSoundStatics, nullptr};
const ScriptClass SoundEffectClass{kSoundEffectType, nullptr, 0, kEffectMethods, kEffectStatics, nullptr};

void RegisterAudio(HSQUIRRELVM v) {
    static const ScriptClass* const kClasses[] = {&SoundClass, &SoundEffectClass, nullptr};
    RegisterModule(v, kClasses, nullptr, nullptr);
}
