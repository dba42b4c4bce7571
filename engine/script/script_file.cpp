/*
 * Turns source or a stored object into a closure and runs it. RunScriptFile first tries the file
 * as a serialised value; only if that fails does it rewind and feed the same file to the compiler,
 * which pulls bytes through ReadSourceByte.
 */
#include "script/script_file.h"

#include "io/file.h"
#include "io/filesystem.h"
#include "io/paths.h"
#include "script/object_format.h"

namespace {

struct SourceReader {
    IStream* stream;
    int32_t left;  // bytes still allowed, or negative for no limit
};

// With left at 2, two bytes pass and the third call returns 0 without touching the stream; a
// negative left is never counted down.
SQInteger ReadSourceByte(SQUserPointer user) {
    SourceReader* reader = static_cast<SourceReader*>(user);
    if (reader->left == 0) return 0;
    signed char byte = 0;
    if (reader->stream->read(&byte, 1) != 1) return 0;
    if (reader->left > 0) --reader->left;
    return byte;
}

}  // namespace

bool CompileFromStream(HSQUIRRELVM v, IStream* stream, const char* sourceName, int32_t count) {
    SourceReader reader{stream, count < 0 ? -1 : count};
    return SQ_SUCCEEDED(sq_compile(v, ReadSourceByte, &reader, sourceName, SQTrue));
}

ScriptFileRun RunScriptFile(HSQUIRRELVM v, const std::string& path) {
    const SQInteger top = sq_gettop(v);
    // Directories pass the existence test and may even open; they are no script.
    if (!PathExists(path) || PathIsDirectory(path)) return ScriptFileRun::Failed;
    Ref<File> file = OpenFile(path, File::IN);
    if (!file) return ScriptFileRun::Failed;
    // A failed attempt restores the stack but has already consumed bytes, hence the rewind before
    // compiling.
    if (ReadObject(v, file.get())) {
        if (sq_gettype(v, -1) != OT_CLOSURE) {
            sq_settop(v, top);
            return ScriptFileRun::Failed;
        }
    } else if (!file->seek(0, IStream::BEG)) {
        sq_settop(v, top);
        return ScriptFileRun::Failed;
    } else if (!CompileFromStream(v, file.get(), file->getName().c_str(), -1)) {
        sq_settop(v, top);
        return ScriptFileRun::DidNotCompile;
    }
    // Gives up this reference first, so it doesn't keep the file open while the script runs.
    file = Ref<File>();
    sq_pushroottable(v);
    const bool ok = SQ_SUCCEEDED(sq_call(v, 1, SQFalse, SQTrue));
    sq_settop(v, top);
    return ok ? ScriptFileRun::Ran : ScriptFileRun::Failed;
}
