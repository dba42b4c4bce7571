#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// engine.cfg: a small INI reader that accepts a narrow syntax and silently skips every line
// that does not fit it. Sections and keys are case-sensitive; values are plain strings.
using IniSection = std::map<std::string, std::string>;

class IniFile {
public:
    IniFile() = default;
    // Parses the named file; an empty name or an unreadable file gives no sections.
    explicit IniFile(const std::string& fileName);

    // Feeds bytes to the parser; state carries over between calls, so a file can be fed in
    // blocks of any size. finish() ends the input (a value in progress is stored).
    void feed(const char* bytes, size_t count);
    void finish();

    const std::map<std::string, IniSection>& sections() const { return sections_; }

    // Parser states; public only so the transition table can be written outside the class.
    enum State : uint8_t {
        LineStartOutside, SectionOpen, SkipLineOutside, SectionName, AfterSection,
        LineStart, Key, SkipLine, AfterEquals, Value, StateCount
    };

private:
    void store();

    std::map<std::string, IniSection> sections_;
    State state_ = LineStartOutside;
    std::string section_, key_, value_;
};

// The value of key in section, or defaultValue when either is missing.
std::string GetIniValue(const IniFile& ini, const std::string& section, const std::string& key,
                        const std::string& defaultValue);

struct EngineConfig {
    std::string commonPath = "common";
    std::string dataPath = "data";
    std::string mainScript = "game";
    std::vector<std::string> scriptArgs;
    // Show an uncaught error in the window before shutting down (driver/error_screen.h).
    bool errorScreen = false;
};

// Reads [Engine] CommonPath, DataPath, MainScript and ErrorScreen ("1" turns it on) from the
// named file, defaults otherwise.
EngineConfig ReadEngineConfig(const std::string& fileName);

// Applies the options -common, -data and -main (each sets its field; the last one wins) and
// -arg (appends to scriptArgs) from every argument, argv[0] included. An option takes the
// next argument as its value, whatever it holds; an option without one is ignored, and so
// is every other argument. -errorscreen, which takes no value, sets errorScreen.
void ApplyCommandLine(int argc, const char* const* argv, EngineConfig& config);
