/*
 * Carries out file-system operations on virtual paths by resolving each to a real path and then
 * calling std::filesystem or the system directly. The two type tests share StatusOf, while the
 * other operations resolve for themselves. Errors are taken as codes and folded into each
 * function's failure result.
 */
#include "io/filesystem.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "io/paths.h"

namespace fs = std::filesystem;

namespace {

bool Resolve(const std::string& path, std::string& realPath) {
    std::string virtualPath;
    return ResolvePath(path, virtualPath, realPath);
}

// A rejected path and an error both look like a missing entry to the callers. Links are followed,
// so the status is the target's.
fs::file_status StatusOf(const std::string& path) {
    std::string real;
    if (!Resolve(path, real)) return fs::file_status(fs::file_type::not_found);
    std::error_code ec;
    fs::file_status status = fs::status(real, ec);
    if (ec) return fs::file_status(fs::file_type::not_found);
    return status;
}

}  // namespace

// Pipes and devices count too: the test accepts whatever exists and is not a directory.
bool PathIsRegularFile(const std::string& path) {
    fs::file_status status = StatusOf(path);
    return fs::exists(status) && !fs::is_directory(status);
}

bool PathIsDirectory(const std::string& path) { return fs::is_directory(StatusOf(path)); }

int32_t PathModTime(const std::string& path) {
    std::string real;
    if (!Resolve(path, real)) return -1;
    struct stat info;
    if (stat(real.c_str(), &info) != 0) return -1;
    // Keeps the low 32 bits: 2147483648 seconds comes back as -2147483648.
    return int32_t(uint32_t(uint64_t(int64_t(info.st_mtime))));
}

bool MakeDirectory(const std::string& path) {
    std::string real;
    if (!Resolve(path, real)) return false;
    std::error_code ec;
    return fs::create_directory(real, ec) && !ec;
}

bool RemovePath(const std::string& path) {
    std::string real;
    if (!Resolve(path, real)) return false;
    std::error_code ec;
    // Looks at a link itself, so a dangling link counts as present and is removed.
    fs::file_status status = fs::symlink_status(real, ec);
    if (ec || !fs::exists(status)) return ec.value() == 0 || ec == std::errc::no_such_file_or_directory;
    fs::remove(real, ec);  // a non-empty directory fails rather than being emptied
    return !ec;
}

bool RenamePath(const std::string& from, const std::string& to) {
    std::string realFrom, realTo;
    if (!Resolve(from, realFrom) || !Resolve(to, realTo)) return false;
    // The kernel's no-replace move is atomic; file systems without it get test-then-move.
    if (renameat2(AT_FDCWD, realFrom.c_str(), AT_FDCWD, realTo.c_str(), RENAME_NOREPLACE) == 0) return true;
    // These two codes can mean that the no-replace move is not supported; another one, such as
    // EEXIST for a taken target, is final.
    if (errno != EINVAL && errno != ENOSYS) return false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(realTo, ec)) || (ec && ec != std::errc::no_such_file_or_directory)) return false;
    if (!fs::exists(fs::symlink_status(realFrom, ec))) return false;
    return std::rename(realFrom.c_str(), realTo.c_str()) == 0;
}

bool ListDirectory(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    std::string real;
    if (!Resolve(path, real)) return false;
    std::error_code ec;
    fs::directory_iterator it(real, ec), end;
    if (ec) return false;
    std::vector<std::string> found;
    for (; it != end; it.increment(ec)) {
        if (ec) return false;
        found.push_back(it->path().filename().string());
    }
    // A failing increment makes the iterator equal to end, so the loop stops and the error is
    // caught here. names then stays empty, as it is filled only on success.
    if (ec) return false;
    names.swap(found);
    return true;
}
