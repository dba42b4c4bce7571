#pragma once
#include <sys/types.h>

#include <string>

#include "io/unique_fd.h"

// Scripts name files by virtual path, inside one of three trees:
//   "/data"   the game directory (a relative path lies here too)
//   "/common" files shared by all games
//   "/engine" the directory the engine was started in
// ResolvePath decides which names are valid and what they mean; whatever it rejects never
// reaches the operating system. OpenPath and OpenPathParent are the only ways from a virtual
// path to the file system: they open the tree's directory (following links in the configured
// directory's own path) and resolve the rest beneath it without leaving it (io/beneath.h),
// so a symbolic link inside a tree can lead anywhere in that tree but never out of it.
// Trees are found from the three absolute directory strings below, never from the current
// directory.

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
// both outputs are left untouched. The real path is the name as text (for messages and
// tests); files are reached through OpenPath, which also refuses links leading out.
bool ResolvePath(const std::string& path, std::string& virtualPath, std::string& realPath);

// Opens a virtual path with open(2) flags beneath its tree; a final link is followed as long
// as it stays inside. On failure the descriptor is empty and errno says why: EINVAL for a
// rejected name, EXDEV for a link leading out of the tree, otherwise the system's own answer.
// virtualPath, when given, receives the normalised virtual path on success.
UniqueFd OpenPath(const std::string& path, int flags, mode_t mode = 0,
                  std::string* virtualPath = nullptr);

// For operations on a name itself (create, remove, rename): the directory that holds the
// path's last name, opened with O_PATH beneath the tree for the *at calls, and that name in
// leaf (trailing slashes kept, so "dir/" still has to be a directory). A link as the last
// name is not followed: the operation acts on the link. For a tree's own directory ("/data",
// "/common/") that is the directory holding it and its last name as configured.
UniqueFd OpenPathParent(const std::string& path, std::string& leaf);

// True when the virtual path resolves and names an existing file or directory. A rejected
// path is not looked up; file-system errors give false.
bool PathExists(const std::string& path);

// Replaces path by its virtual form when it resolves; returns whether it did.
bool NormalizePath(std::string& path);
