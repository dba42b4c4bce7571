#pragma once
// Script functions of the file system: DoesFileExist, IsRegularFile, IsDirectory,
// GetFileModTime, CreateDirectory, RemoveFile, RenameFile, GetFileList. RegisterStreams
// installs them into the root table after the stream classes.
#include "script/binding.h"

extern const FunctionEntry kFileSystemFunctions[];
