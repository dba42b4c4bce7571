#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include "io/stream.h"
#include "io/unique_fd.h"

// A stream over an operating-system file, opened for exactly one direction. Transfers are
// byte-exact and go straight to the standard I/O buffer.
class File : public RefImpl<IFile> {
public:
    enum Mode : int32_t { IN = 0, OUT = 1, APPEND = 2 };

    File() = default;

    // Opens the real path: IN reads, OUT creates or truncates, APPEND creates or appends.
    // Closes the file first if it is open. The name becomes the real path.
    bool open(int32_t mode, const std::string& realPath);
    // The same over a descriptor opened with OpenFlags(mode), which the file takes over; a
    // directory is refused. The name is given.
    bool open(int32_t mode, UniqueFd fd, const std::string& name);
    // The open(2) flags of a mode; -1 for an unknown mode.
    static int OpenFlags(int32_t mode);
    void setName(const std::string& name) { name_ = name; }
    int32_t mode() const { return mode_; }

    bool isOpen() override { return handle_ != nullptr; }
    bool isReadable() override { return handle_ && mode_ == IN; }
    bool isWriteable() override { return handle_ && (mode_ == OUT || mode_ == APPEND); }
    bool close() override;
    int32_t tell() override;
    bool seek(int32_t offset, int32_t origin) override;
    int32_t read(void* buffer, int32_t size) override;
    int32_t write(const void* buffer, int32_t size) override;
    bool flush() override;
    bool eof() override;
    const std::string& getName() override { return name_; }

protected:
    ~File() override;  // released through unref only

private:
    std::FILE* handle_ = nullptr;
    int32_t mode_ = -1;
    std::string name_;
};

// Opens a file by virtual path. Empty when the path is rejected or the file cannot be
// opened; otherwise the file, named by its virtual path.
Ref<File> OpenFile(const std::string& virtualPath, int32_t mode);
