// The INI reader on arbitrary bytes: never crashes, gives the same maps however the input
// is split into blocks, and stores only names and values its syntax allows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/config.h"

namespace {

bool IsPrintable(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

bool IsTrimmed(const std::string& s) { return s.empty() || (s.front() != ' ' && s.back() != ' '); }

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte picks the block size of the second reading.
    const size_t block = size_t(data[0]) + 1;
    const char* text = reinterpret_cast<const char*>(data + 1);
    const size_t length = size - 1;

    IniFile whole;
    whole.feed(text, length);
    whole.finish();

    IniFile blocks;
    for (size_t at = 0; at < length; at += block) blocks.feed(text + at, length - at < block ? length - at : block);
    blocks.finish();
    Check(whole.sections() == blocks.sections());

    for (const auto& [section, entries] : whole.sections()) {
        Check(!section.empty() && IsPrintable(section) && IsTrimmed(section));
        Check(section.find_first_of("[]=") == std::string::npos);
        for (const auto& [key, value] : entries) {
            Check(!key.empty() && IsPrintable(key) && IsTrimmed(key));
            Check(key.find_first_of("[]=") == std::string::npos);
            Check(!value.empty() && IsPrintable(value) && IsTrimmed(value));
            Check(value.find('=') == std::string::npos);
        }
    }
    return 0;
}
