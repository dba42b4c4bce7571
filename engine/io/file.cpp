/*
 * Streams bytes between a caller and an operating-system file through one stdio handle, in a
 * single direction fixed at opening. Both ways of opening end in the descriptor overload, which
 * alone sets the handle, mode and name; close resets all three together. The transfer and position
 * calls test that state first, so a closed file gives a failure result instead of reaching stdio.
 */
#include "io/file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <climits>

#include "io/paths.h"

namespace {

// Indexed by mode: the open(2) flags and the matching standard I/O mode (binary: bytes pass
// unchanged).
struct ModeOpening {
    int flags;
    // fdopen with "wb" does not truncate, so emptying the file rests on O_TRUNC in flags.
    const char* stdioMode;
};
// The order must match File::Mode, whose values index this table.
constexpr ModeOpening kModes[] = {
    {O_RDONLY, "rb"},
    {O_WRONLY | O_CREAT | O_TRUNC, "wb"},
    {O_WRONLY | O_CREAT | O_APPEND, "ab"},
};
constexpr int32_t kModeCount = sizeof(kModes) / sizeof(kModes[0]);
constexpr mode_t kNewFileMode = 0666;  // narrowed by the umask, as fopen does

}  // namespace

int File::OpenFlags(int32_t mode) {
    return mode >= 0 && mode < kModeCount ? kModes[mode].flags | O_CLOEXEC : -1;
}

File::~File() {
    if (handle_) std::fclose(handle_);
}

bool File::open(int32_t mode, const std::string& realPath) {
    close();
    // c_str() would end at an embedded zero byte and name a different file.
    if (realPath.empty() || realPath.find('\0') != std::string::npos) return false;
    const int flags = OpenFlags(mode);
    if (flags < 0) return false;
    return open(mode, UniqueFd(::open(realPath.c_str(), flags, kNewFileMode)), realPath);
}

// Takes over the descriptor only on success; on failure fd closes it on return and the file stays
// closed.
bool File::open(int32_t mode, UniqueFd fd, const std::string& name) {
    close();
    if (!fd || OpenFlags(mode) < 0) return false;
    // A directory opens for reading; it is not a file to stream.
    struct stat info;
    if (fstat(fd.get(), &info) != 0 || S_ISDIR(info.st_mode)) return false;
    std::FILE* handle = fdopen(fd.get(), kModes[mode].stdioMode);
    if (!handle) return false;
    fd.release();  // the handle owns it now
    handle_ = handle;
    mode_ = mode;
    name_ = name;
    return true;
}

// fclose writes out buffered data, so false can mean that an earlier write was lost. The file
// counts as closed either way.
bool File::close() {
    if (!handle_) return true;
    const bool ok = std::fclose(handle_) == 0;
    handle_ = nullptr;
    mode_ = -1;
    name_.clear();
    return ok;
}

int32_t File::tell() {
    if (!handle_) return -1;
    const long position = std::ftell(handle_);
    return position < 0 || position > INT32_MAX ? -1 : static_cast<int32_t>(position);
}

bool File::seek(int32_t offset, int32_t origin) {
    if (!handle_) return false;
    static constexpr int kOrigins[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (origin < BEG || origin > END) return false;
    return std::fseek(handle_, offset, kOrigins[origin]) == 0;
}

int32_t File::read(void* buffer, int32_t size) {
    if (!isReadable() || size < 0) return -1;
    if (size == 0) return 0;
    return static_cast<int32_t>(std::fread(buffer, 1, static_cast<size_t>(size), handle_));
}

int32_t File::write(const void* buffer, int32_t size) {
    if (!isWriteable() || size < 0) return -1;
    if (size == 0) return 0;
    return static_cast<int32_t>(std::fwrite(buffer, 1, static_cast<size_t>(size), handle_));
}

bool File::flush() { return handle_ && std::fflush(handle_) == 0; }

// Turns true only after a read has run into the end, not on reaching the last byte.
bool File::eof() { return !handle_ || std::feof(handle_) != 0; }

Ref<File> OpenFile(const std::string& virtualPath, int32_t mode) {
    const int flags = File::OpenFlags(mode);
    if (flags < 0) return nullptr;
    std::string normalized;
    UniqueFd fd = OpenPath(virtualPath, flags, kNewFileMode, &normalized);
    if (!fd) return nullptr;
    Ref<File> file = Ref<File>::adopt(new File());
    if (!file->open(mode, std::move(fd), normalized)) return nullptr;
    return file;
}
