/*
 * Turns INI text and command-line arguments into an EngineConfig. Each byte is reduced to a class,
 * and the class and current state pick a table entry whose action builds the section, key or value
 * text; a completed value goes into the map through store(). ReadEngineConfig runs that path for
 * one file and fills gaps with defaults. ApplyCommandLine overwrites fields of an existing config,
 * so it must run afterwards for its options to win.
 */
#include "core/config.h"

#include <cstdio>
#include <cstring>

namespace {

// The order is that of the table's columns, so a new class needs a column in every row. Tabs and
// bytes above 0x7E are Other, which ends a value early or discards an unfinished key or header.
enum CharClass : uint8_t { Graphic, Open, Close, Equals, Space, Newline, Other, ClassCount };

CharClass ClassOf(unsigned char c) {
    switch (c) {
        // With CR LF endings the LF arrives at a line start, where a newline changes nothing.
        case '\n': case '\r': return Newline;
        case '[': return Open;
        case ']': return Close;
        case '=': return Equals;
        case ' ': return Space;
        default: return (c >= 0x21 && c <= 0x7E) ? Graphic : Other;
    }
}

// The Start actions replace the old text, so leftovers from an abandoned line need no clearing.
enum Action : uint8_t { None, StartSection, AddSection, StartKey, AddKey, StartValue, AddValue, Store };

// For "[A]", newline, "k=b=c" the states run SectionOpen, SectionName, AfterSection, LineStart,
// Key, AfterEquals, Value; the second '=' stores "b" and skips the rest. "k=" stores nothing, so
// its default applies. A malformed header leads to the Outside states, where keys are ignored
// until a good header comes.
struct Transition {
    IniFile::State next;
    Action action;
};

using S = IniFile::State;
// Not a row of the table, so feed() must test for it before assigning state_.
constexpr S Stay = S::StateCount;  // keep the current state

// Rows: states in declaration order; columns: Graphic, Open, Close, Equals, Space, Newline, Other.
constexpr Transition kTable[S::StateCount][ClassCount] = {
    /* LineStartOutside */ {{S::SkipLineOutside, None}, {S::SectionOpen, None}, {S::SkipLineOutside, None},
                            {S::SkipLineOutside, None}, {Stay, None}, {Stay, None}, {S::SkipLineOutside, None}},
    /* SectionOpen */      {{S::SectionName, StartSection}, {S::SkipLineOutside, None}, {S::SkipLineOutside, None},
                            {S::SkipLineOutside, None}, {Stay, None}, {S::LineStartOutside, None},
                            {S::SkipLineOutside, None}},
    /* SkipLineOutside */  {{Stay, None}, {Stay, None}, {Stay, None}, {Stay, None}, {Stay, None},
                            {S::LineStartOutside, None}, {Stay, None}},
    /* SectionName */      {{Stay, AddSection}, {S::SkipLineOutside, None}, {S::AfterSection, None},
                            {S::SkipLineOutside, None}, {Stay, AddSection}, {S::LineStartOutside, None},
                            {S::SkipLineOutside, None}},
    /* AfterSection */     {{Stay, None}, {Stay, None}, {Stay, None}, {Stay, None}, {Stay, None},
                            {S::LineStart, None}, {Stay, None}},
    /* LineStart */        {{S::Key, StartKey}, {S::SectionOpen, None}, {S::SkipLine, None}, {S::SkipLine, None},
                            {Stay, None}, {Stay, None}, {S::SkipLine, None}},
    /* Key */              {{Stay, AddKey}, {S::SkipLine, None}, {S::SkipLine, None}, {S::AfterEquals, None},
                            {Stay, AddKey}, {S::LineStart, None}, {S::SkipLine, None}},
    /* SkipLine */         {{Stay, None}, {Stay, None}, {Stay, None}, {Stay, None}, {Stay, None},
                            {S::LineStart, None}, {Stay, None}},
    /* AfterEquals */      {{S::Value, StartValue}, {S::Value, StartValue}, {S::Value, StartValue},
                            {S::SkipLine, None}, {Stay, None}, {S::LineStart, None}, {S::SkipLine, None}},
    /* Value */            {{Stay, AddValue}, {Stay, AddValue}, {Stay, AddValue}, {S::SkipLine, Store},
                            {Stay, AddValue}, {S::LineStart, Store}, {S::SkipLine, Store}},
};

void TrimSpaces(std::string& s) {
    size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos) {
        s.clear();
        return;
    }
    // The tail goes first, so the index in first still holds for the second erase.
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, first);
}

constexpr size_t kBlockSize = 1024;

}  // namespace

IniFile::IniFile(const std::string& fileName) {
    if (fileName.empty()) return;
    // Binary mode: carriage returns must reach the parser as line ends of their own.
    std::FILE* file = std::fopen(fileName.c_str(), "rb");
    if (!file) return;
    char block[kBlockSize];
    size_t count;
    // A read error ends the input as if the file ended there.
    while ((count = std::fread(block, 1, kBlockSize, file)) > 0) feed(block, count);
    std::fclose(file);
    finish();
}

void IniFile::feed(const char* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const char c = bytes[i];
        const Transition& t = kTable[state_][ClassOf(static_cast<unsigned char>(c))];
        switch (t.action) {
            case None: break;
            case StartSection: section_.assign(1, c); break;
            case AddSection: section_.push_back(c); break;
            case StartKey: key_.assign(1, c); break;
            case AddKey: key_.push_back(c); break;
            case StartValue: value_.assign(1, c); break;
            case AddValue: value_.push_back(c); break;
            case Store: store(); break;
        }
        if (t.next != Stay) state_ = t.next;
    }
}

// Saves the last value of a file without a final newline; an unfinished key or header is dropped.
// Later input would start outside any section.
void IniFile::finish() {
    if (state_ == Value) store();
    state_ = LineStartOutside;
}

// A repeated key keeps its last value, and sections of the same name merge. A section without a
// stored value never enters the map.
void IniFile::store() {
    TrimSpaces(value_);
    TrimSpaces(key_);
    TrimSpaces(section_);
    sections_[section_][key_] = value_;
}

std::string GetIniValue(const IniFile& ini, const std::string& section, const std::string& key,
                        const std::string& defaultValue) {
    auto s = ini.sections().find(section);
    if (s == ini.sections().end()) return defaultValue;
    auto k = s->second.find(key);
    return k == s->second.end() ? defaultValue : k->second;
}

// The fallbacks repeat the initializers in EngineConfig, so change both together.
EngineConfig ReadEngineConfig(const std::string& fileName) {
    const IniFile ini(fileName);
    EngineConfig config;
    config.commonPath = GetIniValue(ini, "Engine", "CommonPath", "common");
    config.dataPath = GetIniValue(ini, "Engine", "DataPath", "data");
    config.mainScript = GetIniValue(ini, "Engine", "MainScript", "game");
    // Any text but exactly "1", such as "true" or "01", leaves it off.
    config.errorScreen = GetIniValue(ini, "Engine", "ErrorScreen", "0") == "1";
    return config;
}

namespace {

struct CommandLineOption {
    const char* name;
    void (*apply)(EngineConfig& config, const char* value);
};

// Compared exactly, in this order.
const CommandLineOption kOptions[] = {
    {"-common", [](EngineConfig& c, const char* v) { c.commonPath = v; }},
    {"-data", [](EngineConfig& c, const char* v) { c.dataPath = v; }},
    {"-main", [](EngineConfig& c, const char* v) { c.mainScript = v; }},
    {"-arg", [](EngineConfig& c, const char* v) { c.scriptArgs.emplace_back(v); }},
};

}  // namespace

void ApplyCommandLine(int argc, const char* const* argv, EngineConfig& config) {
    for (int i = 0; i < argc; ++i) {
        // Tested before the check for a following argument, so it also works in last place.
        if (std::strcmp(argv[i], "-errorscreen") == 0) {
            config.errorScreen = true;
            continue;
        }
        if (i + 1 == argc) break;  // the options below need a value
        for (const CommandLineOption& option : kOptions) {
            if (std::strcmp(argv[i], option.name) == 0) {
                // Stepping i here keeps the value from being read as an option: "-main -data x"
                // sets mainScript to "-data", and x is then ignored.
                option.apply(config, argv[++i]);
                break;
            }
        }
    }
}
