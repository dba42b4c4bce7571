#pragma once
#include <cstdio>
#include <string>

// Opens a file the engine writes from the start at every run (engine.log, output.txt), by a
// name relative to the current directory. An existing file is truncated. A symbolic link of
// that name is never written through: it is removed and a new regular file made in its place,
// so a game directory cannot point the engine's own output at another file. Null when the
// file cannot be had (or something takes the name again in between).
std::FILE* OpenForRewrite(const std::string& name, const char* stdioMode);
