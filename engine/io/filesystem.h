#pragma once
#include <cstdint>
#include <string>
#include <vector>

// File-system operations on virtual paths. Each reaches its paths through OpenPath or
// OpenPathParent (io/paths.h); a rejected path, or one whose links would lead out of its
// tree, gives the failure result without touching anything outside, and every error the file
// system reports gives the failure result too (nothing throws). Queries follow a last link
// that stays inside; changes act on the last name itself, so removing or renaming a link
// removes or moves the link, never what it points to.

bool PathIsRegularFile(const std::string& path);
bool PathIsDirectory(const std::string& path);
// Last-write time in seconds since 1970 (low 32 bits), or -1.
int32_t PathModTime(const std::string& path);
// Creates exactly one directory; false when it already exists or the parent is missing.
bool MakeDirectory(const std::string& path);
// Removes a file or an empty directory; true when nothing was there.
bool RemovePath(const std::string& path);
// Moves a file or directory; never replaces an existing target.
bool RenamePath(const std::string& from, const std::string& to);
// Entry names in enumeration order, without "." and "..".
bool ListDirectory(const std::string& path, std::vector<std::string>& names);
