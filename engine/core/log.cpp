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

void Log::write(int32_t level, const std::string& text) {
    if (!file_ || level > maxLevel_) return;
    if (level >= 0 && level < kPrefixCount) std::fputs(kPrefixes[level], file_);
    // Written as data: a '%' in the text is not a format directive, embedded NULs are kept.
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}
