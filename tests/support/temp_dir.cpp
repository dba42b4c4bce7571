#include "temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testing_support {

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/orvane-test-XXXXXX";
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real name.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed for " + pattern);
    // Canonical, so it compares equal to what the operating system reports as current directory.
    path_ = fs::canonical(pattern).string();
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave read-only directories behind; give write access back before removing.
    // Symbolic links are left alone: changing permissions through one would change its target,
    // which may lie anywhere.
    for (auto it = fs::recursive_directory_iterator(path_, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (!it->is_symlink(error)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(path_, error);
}

std::string TempDir::at(const std::string& relative) const {
    return relative.empty() ? path_ : path_ + "/" + relative;
}

void TempDir::writeFile(const std::string& relative, const std::string& contents) const {
    const fs::path file = at(relative);
    fs::create_directories(file.parent_path());
    // A failed open leaves the stream in a failed state, so the check after the write reports that
    // too.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
    if (!out) throw std::runtime_error("could not write " + file.string());
}

void TempDir::makeDir(const std::string& relative) const { fs::create_directories(at(relative)); }

bool TempDir::exists(const std::string& relative) const { return FileExists(at(relative)); }

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    // A missing file and an empty one both give an empty string; FileExists tells them apart.
    text << in.rdbuf();
    return text.str();
}

bool FileExists(const std::string& path) {
    std::error_code error;
    return fs::exists(path, error);
}

}  // namespace testing_support
