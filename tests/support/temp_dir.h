#pragma once
#include <string>

namespace testing_support {

// A fresh directory under $TMPDIR (or /tmp), removed with everything in it when the object
// goes away. Paths given to the members are relative to it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path() joined with relative.
    std::string at(const std::string& relative) const;
    // Writes the bytes, creating the parent directories.
    void writeFile(const std::string& relative, const std::string& contents) const;
    void makeDir(const std::string& relative) const;
    bool exists(const std::string& relative) const;

private:
    std::string path_;
};

// The whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

}  // namespace testing_support
