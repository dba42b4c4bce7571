// Script class File: files opened by virtual path.
#include <cstdio>
#include <string>
#include "io/stream_binding.h"

namespace {

// Closing a file clears its name, so a closed file gives an empty string.
SQInteger getName(HSQUIRRELVM v) {
    Args args(v);
    File* self = args.self<File>(kFileType);
    if (args.failed()) return args.error();
    const std::string& name = self->getName();
    sq_pushstring(v, name.data(), static_cast<SQInteger>(name.size()));
    return 1;
}

SQInteger metaTostring(HSQUIRRELVM v) {
    Args args(v);
    File* self = args.self<File>(kFileType);
    if (args.failed()) return args.error();
    char address[32];
    std::string text = "<File instance at ";
    text += FormatAddress(self, address, sizeof address);
    text += " (filename = ";
    // The name is quoted and N/A is not, so a file called N/A can be told from a closed one.
    if (self->isOpen())
        text += '"' + self->getName() + '"';
    else
        text += "N/A";
    text += ")>";
    sq_pushstring(v, text.data(), static_cast<SQInteger>(text.size()));
    return 1;
}

// The mode defaults to reading and is checked before any file is touched, so a bad mode cannot
// create or truncate one.
SQInteger open(HSQUIRRELVM v) {
    Args args(v);
    args.atLeast(1);
    SQInteger length = 0;
    const char* filename = args.string(1, "filename", &length);
    SQInteger mode = args.optInteger(2, "mode", File::IN);
    args.check(mode == File::IN || mode == File::OUT || mode == File::APPEND, "Invalid mode");
    if (args.failed()) return args.error();
    // The whole name, zero bytes included: the path resolver refuses such a name.
    Ref<File> file = OpenFile(std::string(filename, size_t(length)), mode);
    // The message shows the name only up to its first zero byte, because %s stops there.
    if (!file) return RaiseScriptError(v, "Could not open file '%s'", filename);
    PushFile(v, file.get());
    return 1;
}

const FunctionEntry kMethods[] = {
    {"getName", getName},
    {"_typeof", TypeOf<kFileType>},
    {"_tostring", metaTostring},
    {nullptr, nullptr}};

const FunctionEntry kStatics[] = {
    {"Open", open},
    {nullptr, nullptr}};

// Scripts pass these values back as the mode argument of Open.
const ConstantEntry kConstants[] = {
    {"IN", File::IN}, {"OUT", File::OUT}, {"APPEND", File::APPEND}, {nullptr, 0}};

}  // namespace

// Reading, writing and seeking are not in the tables above; StreamClass is named as the base
// class.
const ScriptClass FileClass{kFileType, &StreamClass, 0, kMethods, kStatics, kConstants};
