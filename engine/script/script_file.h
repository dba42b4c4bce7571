#pragma once
// Compiling script source from streams and running script files by virtual path.
#include <string>
#include <squirrel.h>
#include "io/stream.h"

// Compiles source read from the stream's position one byte at a time; a zero byte, the end
// of the stream, a failed read or, with count >= 0, count bytes end the source. Raises
// compile errors (the handler records them); pushes the closure on success.
bool CompileFromStream(HSQUIRRELVM v, IStream* stream, const char* sourceName, int32_t count);

// Runs the script file at a normalised virtual path with the root table as `this`: a file
// holding one serialised closure runs that closure, any other file is compiled as source
// named by its virtual path. Failed when the path names no regular file, cannot be opened,
// holds a value that is no closure or raises an uncaught error; DidNotCompile when it is
// source that does not compile (lastCompileError tells why). The stack is left as it was.
enum class ScriptFileRun { Ran, DidNotCompile, Failed };
ScriptFileRun RunScriptFile(HSQUIRRELVM v, const std::string& path);
