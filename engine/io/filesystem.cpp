#include "io/filesystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "io/paths.h"

namespace {

// The attributes of what the path names, following a last link that stays inside its tree.
bool StatusOf(const std::string& path, struct stat& info) {
    UniqueFd fd = OpenPath(path, O_PATH);
    return fd && fstat(fd.get(), &info) == 0;
}

// Whether the name itself (a link too) exists in the directory; false when that cannot be told.
bool Exists(int dirFd, const std::string& name, bool& exists) {
    struct stat info;
    exists = fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
    return exists || errno == ENOENT;
}

}  // namespace

bool PathIsRegularFile(const std::string& path) {
    struct stat info;
    return StatusOf(path, info) && !S_ISDIR(info.st_mode);
}

bool PathIsDirectory(const std::string& path) {
    struct stat info;
    return StatusOf(path, info) && S_ISDIR(info.st_mode);
}

int32_t PathModTime(const std::string& path) {
    struct stat info;
    if (!StatusOf(path, info)) return -1;
    return int32_t(uint32_t(uint64_t(int64_t(info.st_mtime))));
}

bool MakeDirectory(const std::string& path) {
    std::string leaf;
    UniqueFd parent = OpenPathParent(path, leaf);
    return parent && mkdirat(parent.get(), leaf.c_str(), 0777) == 0;
}

bool RemovePath(const std::string& path) {
    std::string leaf;
    UniqueFd parent = OpenPathParent(path, leaf);
    // A missing directory on the way means nothing is there to remove.
    if (!parent) return errno == ENOENT;
    // A link is removed itself, never what it points to; a non-empty directory fails rather
    // than being emptied.
    if (unlinkat(parent.get(), leaf.c_str(), 0) == 0) return true;
    if (errno == EISDIR) return unlinkat(parent.get(), leaf.c_str(), AT_REMOVEDIR) == 0;
    return errno == ENOENT;
}

bool RenamePath(const std::string& from, const std::string& to) {
    std::string fromLeaf, toLeaf;
    UniqueFd fromDir = OpenPathParent(from, fromLeaf);
    if (!fromDir) return false;
    UniqueFd toDir = OpenPathParent(to, toLeaf);
    if (!toDir) return false;
    // The kernel's no-replace move is atomic; file systems without it get test-then-move.
    if (renameat2(fromDir.get(), fromLeaf.c_str(), toDir.get(), toLeaf.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    bool targetExists = false, sourceExists = false;
    if (!Exists(toDir.get(), toLeaf, targetExists) || targetExists) return false;
    if (!Exists(fromDir.get(), fromLeaf, sourceExists) || !sourceExists) return false;
    return renameat(fromDir.get(), fromLeaf.c_str(), toDir.get(), toLeaf.c_str()) == 0;
}

bool ListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    UniqueFd fd = OpenPath(path, O_RDONLY | O_DIRECTORY);
    if (!fd) return false;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(fdopendir(fd.get()), closedir);
    if (!dir) return false;
    fd.release();  // closedir closes it
    std::vector<std::string> found;
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir.get());
        if (!entry) break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            found.emplace_back(entry->d_name);
    }
    if (errno != 0) return false;  // enumeration failed part way
    names.swap(found);
    return true;
}
