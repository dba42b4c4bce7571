// File-system functions on virtual paths. Queries answer false (or -1) for rejected paths
// and errors alike; changes raise their one message whatever the reason.
#include <string>
#include <vector>
#include "io/filesystem.h"
#include "io/filesystem_binding.h"
#include "io/paths.h"

namespace {

// Argument k as a path; false after a failed check.
bool PathArg(Args& args, SQInteger k, const char* name, std::string& path) {
    SQInteger length = 0;
    const char* text = args.string(k, name, &length);
    // Also true when an earlier check on the same args failed, so callers need not test the
    // argument count separately.
    if (args.failed()) return false;
    path.assign(text, size_t(length));
    return true;
}

// The query is a template argument, so each instance is a plain function that fits a
// FunctionEntry. A wrong argument raises an error, but a failed query is just false.
template <bool (*Query)(const std::string&)>
SQInteger queryPath(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    std::string path;
    if (!PathArg(args, 1, "filename", path)) return args.error();
    sq_pushbool(v, Query(path));
    return 1;
}

SQInteger getFileModTime(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    std::string path;
    if (!PathArg(args, 1, "filename", path)) return args.error();
    sq_pushinteger(v, PathModTime(path));
    return 1;
}

// What differs between the one-path changes: the argument's name for error messages, the
// operation, and the text raised when it returns false.
struct PathChange {
    const char* argument;
    bool (*change)(const std::string&);
    const char* failure;
};

const PathChange kCreateDirectory{"directory", MakeDirectory, "Could not create directory"};
const PathChange kRemoveFile{"filename", RemovePath, "Could not remove file or directory"};

template <const PathChange& Change>
SQInteger changePath(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    std::string path;
    if (!PathArg(args, 1, Change.argument, path)) return args.error();
    // Passed through %s so that the text is never read as a format itself.
    if (!Change.change(path)) return RaiseScriptError(v, "%s", Change.failure);
    return 0;
}

// The second path is examined only if the first one passed, so the error concerns the first bad
// argument.
SQInteger renameFile(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(2);
    std::string from, to;
    if (!PathArg(args, 1, "filenameFrom", from) || !PathArg(args, 2, "filenameTo", to))
        return args.error();
    if (!RenamePath(from, to)) return RaiseScriptError(v, "Could not rename file or directory");
    return 0;
}

// The listing is finished before the array is created, so a failure part way raises an error and
// never returns a partial list.
SQInteger getFileList(HSQUIRRELVM v) {
    Args args(v);
    args.exactCount(1);
    std::string path;
    if (!PathArg(args, 1, "directory", path)) return args.error();
    std::vector<std::string> names;
    if (!ListDirectory(path, names)) return RaiseScriptError(v, "Could not get file list");
    sq_newarray(v, 0);
    for (const std::string& name : names) {
        sq_pushstring(v, name.data(), SQInteger(name.size()));
        // The new string is on top and the array just below it, at -2. Appending pops the string,
        // which leaves the array on top for the next round and for the return.
        sq_arrayappend(v, -2);
    }
    return 1;
}

}  // namespace

const FunctionEntry kFileSystemFunctions[] = {
    {"DoesFileExist", queryPath<PathExists>},
    {"IsRegularFile", queryPath<PathIsRegularFile>},
    {"IsDirectory", queryPath<PathIsDirectory>},
    {"GetFileModTime", getFileModTime},
    {"CreateDirectory", changePath<kCreateDirectory>},
    {"RemoveFile", changePath<kRemoveFile>},
    {"RenameFile", renameFile},
    {"GetFileList", getFileList},
    {nullptr, nullptr}};
