/*
 * Parses the notes line by line into a preamble and a flat list of entries. A line starting with
 * one of the kMarkers prefixes opens an entry, and the lines after it are added to that entry
 * until the next marked line. The first malformed marked line ends the parse with its path and
 * line number in error, and out then still holds the entries read before it.
 */
#include "notes.h"

#include <fstream>
#include <sstream>

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
    return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

struct Marker {
    const char* prefix;
    EntryKind kind;
};

// The order does not matter, as no prefix begins another: "## " needs a space where the others
// have a third '#'. The trailing space belongs to the match, so "### classes" is not a class
// entry.
const Marker kMarkers[] = {
    {"### function ", EntryKind::Function}, {"### method ", EntryKind::Method},
    {"### static ", EntryKind::Static},     {"### class ", EntryKind::Class},
    {"### constants ", EntryKind::Constants}, {"## ", EntryKind::Section},
};

}  // namespace

bool ReadNotes(const std::string& path, Notes& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const Marker* marker = nullptr;
        for (const Marker& m : kMarkers)
            if (StartsWith(line, m.prefix)) {
                marker = &m;
                break;
            }
        // Catches misspelt kinds, which would otherwise pass as description. "#### " headings do
        // not match and stay text.
        if (!marker && StartsWith(line, "### ")) {
            error = path + ":" + std::to_string(number) +
                    ": an entry is 'function', 'method', 'static', 'class' or 'constants'";
            return false;
        }
        if (!marker) {
            // Before the first entry there is nothing to attach to, so even a "! " line goes to
            // the preamble.
            if (out.entries.empty()) {
                out.preamble.push_back(line);
            } else if (StartsWith(line, "! ")) {
                out.entries.back().errors.push_back(line.substr(2));
            } else {
                out.entries.back().body.push_back(line);
            }
            continue;
        }
        NoteEntry entry;
        entry.kind = marker->kind;
        entry.line = number;
        entry.title = Trim(line.substr(std::char_traits<char>::length(marker->prefix)));
        switch (entry.kind) {
        case EntryKind::Function:
        case EntryKind::Method:
        case EntryKind::Static: {
            size_t paren = entry.title.find('(');
            // "Foo.bar(a, b) -> int" gives the key "Foo.bar". Without a "(" the whole title is
            // taken, and the check below rejects it.
            entry.key = Trim(entry.title.substr(0, paren));
            bool member = entry.key.find('.') != std::string::npos;
            // The key must have a dot exactly when the entry is a method or static, so "###
            // function A.b()" and "### method b()" both fail.
            if (paren == std::string::npos || entry.key.empty() ||
                member != (entry.kind != EntryKind::Function)) {
                error = path + ":" + std::to_string(number) +
                        ": expected Name(args) for a function, Class.name(args) for a member";
                return false;
            }
            break;
        }
        case EntryKind::Class:
            // The whole title is the key, so extra words after the class name would keep it from
            // matching.
            entry.key = entry.title;
            break;
        case EntryKind::Constants: {
            std::istringstream names(entry.title);
            std::string name;
            while (names >> name) entry.names.push_back(name);
            break;
        }
        case EntryKind::Section:
            break;
        }
        // Reached by sections, classes and constants; an empty function title has already failed
        // for lack of a "(".
        if (entry.title.empty()) {
            error = path + ":" + std::to_string(number) + ": empty entry";
            return false;
        }
        out.entries.push_back(std::move(entry));
    }
    return true;
}
