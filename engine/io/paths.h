#pragma once
#include <string>

// Scripts name files by virtual path, inside one of three trees:
//   "/data"   the game directory (a relative path lies here too)
//   "/common" files shared by all games
//   "/engine" the directory the engine was started in
// ResolvePath is the only way from a virtual path to a real one; whatever it rejects must
// never reach the operating system. Real paths are built from the three absolute directory
// strings below, never from the current directory.

// The current directory when first asked (start-up asks first), cached for the whole run.
const std::string& EngineDir();
const std::string& CommonDir();
const std::string& DataDir();

// Set from the configured strings: empty gives EngineDir/common; a complete (absolute) path
// is taken as it is, backslashes turned into '/'; anything else is joined to EngineDir.
void SetCommonDir(const std::string& value);
void SetDataDir(const std::string& value);

// Appends rest to base with one '/' between them; backslashes of rest become '/'.
std::string JoinPath(const std::string& base, const std::string& rest);

// Makes path (relative to the current directory unless absolute) the current directory.
bool EnterDirectory(const std::string& path);

// Checks a virtual path and gives its normalised virtual form and its real path. On failure
// both outputs are left untouched.
bool ResolvePath(const std::string& path, std::string& virtualPath, std::string& realPath);

// True when the virtual path resolves and names an existing file or directory. A rejected
// path is not looked up; file-system errors give false.
bool PathExists(const std::string& path);

// Replaces path by its virtual form when it resolves; returns whether it did.
bool NormalizePath(std::string& path);
