// Script class SoundEffect: short sounds fired many times over themselves.
#include <cstring>
#include "audio/audio_binding.h"

namespace {

// The method to call is a template argument, so play and stop each get a plain function the table
// can hold. The receiver is checked before the call, and returning 0 tells Squirrel there is no
// result.
template <void (ISoundEffect::*Operation)()>
SQInteger operation(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    if (args.failed()) return args.error();
    (self->*Operation)();
    return 0;
}

// One script-visible member of SoundEffect; all of them can be read and written. A writer
// fetches argument 2 itself, so the value's check is its own.
struct EffectMember {
    const char* key;
    int32_t (ISoundEffect::*read)();
    // False means the argument was refused: the error waits in args for metaSet to return, and the
    // effect is left unchanged.
    bool (*write)(Args& args, ISoundEffect* effect);
};

bool WriteVolume(Args& args, ISoundEffect* effect) {
    const SQInteger volume = args.integer(2, "value");
    if (args.failed()) return false;
    effect->setVolume(volume);
    return true;
}

bool WritePitch(Args& args, ISoundEffect* effect) {
    int32_t pitch = 0;
    if (!FetchPitchValue(args, pitch)) return false;
    effect->setPitch(pitch);
    return true;
}

bool WritePan(Args& args, ISoundEffect* effect) {
    int32_t pan = 0;
    if (!FetchPanValue(args, pan)) return false;
    effect->setPan(pan);
    return true;
}

const EffectMember kEffectMembers[] = {
    {"volume", &ISoundEffect::getVolume, WriteVolume},
    {"pitch", &ISoundEffect::getPitch, WritePitch},
    {"pan", &ISoundEffect::getPan, WritePan},
};

const EffectMember* FindEffectMember(const char* key) {
    for (const EffectMember& member : kEffectMembers)
        if (std::strcmp(member.key, key) == 0) return &member;
    return nullptr;
}

// Squirrel calls _get for names it does not find on the instance itself, with the name as argument
// 1. One failed() check covers the receiver, the count and the name before any of them is used.
SQInteger metaGet(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    args.exactCount(1);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    const EffectMember* member = FindEffectMember(index);
    if (!member) return ThrowMissingMember(v);
    sq_pushinteger(v, (self->*member->read)());
    return 1;
}

// The new value is argument 2, fetched by the member's writer only once the name is known, so an
// unknown name is reported ahead of a bad value.
SQInteger metaSet(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    args.exactCount(2);
    const char* index = args.string(1, "index");
    if (args.failed()) return args.error();
    const EffectMember* member = FindEffectMember(index);
    if (!member) return ThrowMissingMember(v);
    if (!member->write(args, self)) return args.error();
    return 0;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    ISoundEffect* self = args.self<ISoundEffect>(kSoundEffectType);
    if (args.failed()) return args.error();
    return PushSoundDescription(v, "<SoundEffect instance at ", self);
}

// Both loaders end here, so an empty result becomes a script error in one place. The caller's Ref
// keeps the effect alive while it is pushed.
SQInteger PushLoadedEffect(HSQUIRRELVM v, const Ref<ISoundEffect>& effect) {
    if (!effect) return RaiseScriptError(v, "Could not load sound");
    PushSoundEffect(v, effect.get());
    return 1;
}

SQInteger load(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    if (args.failed()) return args.error();
    // The local Ref holds the file through decoding and lets go on return. Failing to open and
    // failing to load give the script different messages.
    Ref<File> file = OpenSoundFile(filename, length);
    if (!file) return RaiseScriptError(v, "Could not open file");
    return PushLoadedEffect(v, LoadSoundEffect(file.get()));
}

SQInteger loadFromStream(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    IStream* stream = args.instance<IStream>(1, "stream", kStreamType);
    if (args.failed()) return args.error();
    return PushLoadedEffect(v, LoadSoundEffect(stream));
}

// The null pair ends the list, so new methods go before it.
const FunctionEntry kMethods[] = {
    {"play", operation<&ISoundEffect::play>},
    {"stop", operation<&ISoundEffect::stop>},
    {"_get", metaGet},
    {"_set", metaSet},
    {"_typeof", TypeOf<kSoundEffectType>},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

const FunctionEntry kStatics[] = {
    {"Load", load},
    {"LoadFromStream", loadFromStream},
    {nullptr, nullptr}};

}  // namespace

const ScriptClass SoundEffectClass{kSoundEffectType, nullptr, 0, kMethods, kStatics, nullptr};
