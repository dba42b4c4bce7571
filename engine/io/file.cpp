/*
 * Streams a file through a C FILE handle. handle_ is null exactly while the file is closed, and
 * open and close keep mode_ and name_ in step with it. OpenFile turns a virtual path into a real
 * one, opens it and hands the caller the only reference.
 */
#include "io/file.h"

#include <sys/stat.h>

#include <climits>

#include "io/paths.h"

namespace {

// Indexed by mode. Binary: bytes pass unchanged.
constexpr const char* kModeStrings[] = {"rb", "wb", "ab"};
constexpr int32_t kModeCount = sizeof(kModeStrings) / sizeof(kModeStrings[0]);

}  // namespace

File::~File() {
    if (handle_) std::fclose(handle_);
}

bool File::open(int32_t mode, const std::string& realPath) {
    // The old file is closed even if the new request is then refused, and a failed open leaves the
    // File closed.
    close();
    // A zero byte would end the path early for fopen, which could then open a different file.
    if (realPath.empty() || realPath.find('\0') != std::string::npos) return false;
    if (mode < 0 || mode >= kModeCount) return false;
    std::FILE* handle = std::fopen(realPath.c_str(), kModeStrings[mode]);
    if (!handle) return false;
    // The C library opens a directory for reading; a directory is not a file to stream.
    struct stat info;
    if (fstat(fileno(handle), &info) != 0 || S_ISDIR(info.st_mode)) {
        std::fclose(handle);
        return false;
    }
    handle_ = handle;
    mode_ = mode;
    name_ = realPath;
    return true;
}

bool File::close() {
    if (!handle_) return true;
    // fclose writes out what is still buffered, so false can mean lost data; the handle is gone
    // either way.
    const bool ok = std::fclose(handle_) == 0;
    handle_ = nullptr;
    mode_ = -1;
    name_.clear();
    return ok;
}

int32_t File::tell() {
    if (!handle_) return -1;
    const long position = std::ftell(handle_);
    // Positions past 2147483647 do not fit the result and read -1.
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

bool File::eof() { return !handle_ || std::feof(handle_) != 0; }

File* OpenFile(const std::string& virtualPath, int32_t mode) {
    std::string normalized, realPath;
    if (!ResolvePath(virtualPath, normalized, realPath)) return nullptr;
    File* file = new File();
    if (!file->open(mode, realPath)) {
        file->unref();
        return nullptr;
    }
    // open stored the real path as the name, so the virtual one has to be set after it.
    file->setName(normalized);
    return file;
}
