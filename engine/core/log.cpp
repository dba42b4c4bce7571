#include "core/log.h"

#include "core/rewrite_file.h"

namespace {

// Indexed by level; every prefix has the same width so messages line up.
constexpr const char* kPrefixes[] = {"Info   : ", "Warning: ", "Error  : ", "Debug  : "};
constexpr int32_t kPrefixCount = sizeof(kPrefixes) / sizeof(kPrefixes[0]);

}  // namespace

Log::~Log() {
    if (file_) std::fclose(file_);
}

void Log::open(const std::string& fileName) {
    if (fileName.empty()) return;
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    file_ = OpenForRewrite(fileName, "w");
}

namespace {

// Written as data: a '%' in the text is not a format directive, embedded NULs are kept.
void WriteLine(std::FILE* file, int32_t level, const std::string& text) {
    if (level >= 0 && level < kPrefixCount) std::fputs(kPrefixes[level], file);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fputc('\n', file);
    std::fflush(file);
}

}  // namespace

void Log::write(int32_t level, const std::string& text) {
    if (level > maxLevel_) return;
    if (level == Error) {
        errors_.push_back(text);
        if (errorCopy_) WriteLine(errorCopy_, level, text);
    }
    if (file_) WriteLine(file_, level, text);
}
