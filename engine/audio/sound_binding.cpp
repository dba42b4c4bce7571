// Script class Sound: music and other sounds, decoded whole or streamed while they play.
#include <cstring>
#include "audio/audio_binding.h"

namespace {

// The playback members: no arguments looked at, nothing returned.
template <void (ISound::*Operation)()>
SQInteger operation(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    // Has to come before self is used, since a failed fetch is reported through args.
    if (args.failed()) return args.error();
    (self->*Operation)();
    return 0;
}

// The counterpart of operation for yes-or-no members: the answer is pushed, and returning 1 tells
// Squirrel that the top of the stack is the result.
template <bool (ISound::*Query)()>
SQInteger query(HSQUIRRELVM v) {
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
    // Must push exactly one value, because metaGet returns 1 on its behalf.
    void (*read)(HSQUIRRELVM v, ISound* sound);
    // Returns false with the failure left in args, from which metaSet takes its error.
    bool (*write)(Args& args, ISound* sound);
};

// Like the other writers, checks the value before touching the sound, so a bad value changes
// nothing.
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

// A sound decoded whole clamps the position to 0 through its length, so -5 becomes 0. Writing the
// length itself while it plays without repeat ends the sound, and the position then reads 0.
bool WritePosition(Args& args, ISound* sound) {
    const SQInteger position = args.integer(2, "value");
    if (args.failed()) return false;
    sound->setPosition(position);
    return true;
}

bool WritePitch(Args& args, ISound* sound) {
    // The 0 is only a placeholder: it never reaches the sound when the fetch fails. Whatever does
    // get through is clamped by Sound::setPitch to 1 through 1000.
    int32_t pitch = 0;
    if (!FetchPitchValue(args, pitch)) return false;
    sound->setPitch(pitch);
    return true;
}

bool WritePan(Args& args, ISound* sound) {
    int32_t pan = 0;
    if (!FetchPanValue(args, pan)) return false;
    sound->setPan(pan);
    return true;
}

// Reading tests the keys in this order; writing skips the read-only "length".
const SoundMember kSoundMembers[] = {
    {"length", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getLength()); }, nullptr},
    {"repeat", [](HSQUIRRELVM v, ISound* s) { sq_pushbool(v, s->getRepeat()); }, WriteRepeat},
    {"volume", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getVolume()); }, WriteVolume},
    {"position", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getPosition()); },
     WritePosition},
    {"pitch", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getPitch()); }, WritePitch},
    {"pan", [](HSQUIRRELVM v, ISound* s) { sq_pushinteger(v, s->getPan()); }, WritePan},
};

// Matches the whole key, case included, and returns null when nothing fits. With writing set,
// "length" is passed over, so assigning to it ends exactly like assigning to an unknown key.
const SoundMember* FindSoundMember(const char* key, bool writing) {
    for (const SoundMember& member : kSoundMembers) {
        if (writing && !member.write) continue;
        if (std::strcmp(member.key, key) == 0) return &member;
    }
    return nullptr;
}

// Squirrel calls _get only for keys it does not find on the instance, so methods such as play
// never come through here.
SQInteger metaGet(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    // The instance is not counted: the key is argument 1, and in metaSet the value is argument 2.
    args.exactCount(1);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    const SoundMember* member = FindSoundMember(index, false);
    if (!member) return ThrowMissingMember(v);
    member->read(v, self);
    return 1;
}

SQInteger metaSet(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    args.exactCount(2);
    const char* index = args.string(1, "index");
    // Covers the instance, the count and the key only. The value is fetched by the writer once the
    // member is known, so an unknown key is reported ahead of a value of the wrong type.
    if (args.failed()) return args.error();
    const SoundMember* member = FindSoundMember(index, true);
    if (!member) return ThrowMissingMember(v);
    if (!member->write(args, self)) return args.error();
    return 0;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    ISound* self = args.self<ISound>(kSoundType);
    if (args.failed()) return args.error();
    return PushSoundDescription(v, "<Sound instance at ", self);
}

// Hands the loaded sound to a new instance, or raises the loaders' failure.
SQInteger PushLoadedSound(HSQUIRRELVM v, const Ref<ISound>& sound) {
    // Null stands for every ordinary failure, such as no open device or damaged data, so scripts
    // see one message for them all.
    if (!sound) return RaiseScriptError(v, "Could not load sound");
    PushSound(v, sound.get());
    return 1;
}

SQInteger load(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    const bool streaming = args.optBoolean(2, "streaming", false);
    if (args.failed()) return args.error();
    Ref<File> file = OpenSoundFile(filename, length);
    if (!file) return RaiseScriptError(v, "Could not open file");
    // The local reference to the file goes when this returns. A streamed sound holds its own, and
    // a sound decoded whole has finished reading by then.
    return PushLoadedSound(v, LoadSound(file.get(), streaming));
}

SQInteger loadFromStream(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    const bool streaming = args.optBoolean(2, "streaming", false);
    if (args.failed()) return args.error();
    // Decoding is over before this returns, so the script's own stream can be read directly and
    // used again afterwards.
    if (!streaming) return PushLoadedSound(v, LoadSound(stream, false));
    // A streamed sound goes on reading from the audio thread while the script may still use its
    // stream, so it gets a copy to itself. A null copy ends in the same error as a failed load.
    Ref<Blob> copy = CopyOfStream(stream);
    return PushLoadedSound(v, copy ? LoadSound(copy.get(), true) : nullptr);
}

const FunctionEntry kMethods[] = {
    {"play", operation<&ISound::play>},
    {"stop", operation<&ISound::stop>},
    {"reset", operation<&ISound::reset>},
    {"isPlaying", query<&ISound::isPlaying>},
    {"isSeekable", query<&ISound::isSeekable>},
    {"_get", metaGet},
    {"_set", metaSet},
    {"_typeof", TypeOf<kSoundType>},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

// Called on the class and not on an instance, so neither function fetches a self.
const FunctionEntry kStatics[] = {
    {"Load", load},
    {"LoadFromStream", loadFromStream},
    {nullptr, nullptr}};

}  // namespace

const ScriptClass SoundClass{kSoundType, nullptr, 0, kMethods, kStatics, nullptr};
