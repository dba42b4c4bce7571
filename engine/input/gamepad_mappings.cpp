#include <cstring>
#include <string>

#include <SDL.h>

#include "input/gamepad.h"
#include "input/joystick_list.h"

namespace {

constexpr const char kPlatformField[] = "platform:";

// A line meant for another platform names it in its platform field; SDL's own file loader
// skips those, and so does this, so that a game can ship SDL's whole database.
bool IsForAnotherPlatform(const std::string& line) {
    const size_t field = line.find(kPlatformField);
    if (field == std::string::npos) return false;
    const size_t start = field + sizeof kPlatformField - 1;
    const size_t end = line.find(',', start);
    const std::string platform = line.substr(start, end == std::string::npos ? end : end - start);
    return SDL_strcasecmp(platform.c_str(), SDL_GetPlatform()) != 0;
}

// Whether SDL took the line as a mapping (a new one or a replacement).
bool AddMappingLine(std::string line) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') return false;
    // SDL reads a C string: a zero byte would cut the line into a different mapping.
    if (line.find('\0') != std::string::npos) return false;
    if (IsForAnotherPlatform(line)) return false;
    return SDL_GameControllerAddMapping(line.c_str()) >= 0;
}

}  // namespace

int32_t AddGamepadMappings(const char* text, size_t length) {
    int32_t added = 0;
    size_t start = 0;
    while (start <= length) {
        const char* newline = static_cast<const char*>(std::memchr(text + start, '\n', length - start));
        const size_t end = newline ? static_cast<size_t>(newline - text) : length;
        if (AddMappingLine(std::string(text + start, end - start))) ++added;
        start = end + 1;
    }
    if (added > 0) OpenGamepads();
    return added;
}
