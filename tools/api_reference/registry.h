#pragma once
// What the engine registers in the script root table, read from a live virtual machine.
#include <cstdint>
#include <map>
#include <set>
#include <string>

enum class ApiKind { Function, Class, Constant, Other };

struct ApiItem {
    ApiKind kind = ApiKind::Other;
    std::string debugName;  // functions: the native closure's name
    int32_t value = 0;      // constants
    uint32_t tag = 0;       // classes: type tag
    std::string base;       // classes: name of the base class, or empty
    std::string typeName;   // Other: the value's type, for messages
};

struct Registry {
    // Keyed by script name: "GetTicks", "Rect", "Rect.isValid", "Stream.BEG", "INT_MAX".
    // Class members inherited unchanged from a base class are listed under the base only.
    std::map<std::string, ApiItem> items;
    // Root-table names of the language itself (base functions) and of the math and string
    // libraries, which the engine registers but does not define.
    std::set<std::string> languageNames;
};

// Starts the script host as the engine does (without video, audio or input), walks the
// root table and every engine class, and shuts the host down again. False when the host
// does not start.
bool ReadRegistry(Registry& out);

const char* KindName(ApiKind kind);
