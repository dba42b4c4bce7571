#pragma once
// The hand-written half of the API reference: docs/api_notes.md.
//
// Plain Markdown with a few marked lines:
//   ## Title                         a section
//   ### function Name(args) -> result
//   ### method Class.name(args) -> result
//   ### static Class.Name(args) -> result
//   ### class Name
//   ### constants NAME OTHER_NAME PREFIX_* Class.NAME ...
// Each marked line starts an entry; the key of a function entry is its signature up to the
// "(". A constants entry lists names, or prefixes ending in "*" that stand for every
// registered constant beginning so that no entry names exactly. Lines of an entry that
// start with "! " are the error messages it can raise; every other line is description.
#include <string>
#include <vector>

enum class EntryKind { Section, Function, Method, Static, Class, Constants };

struct NoteEntry {
    EntryKind kind = EntryKind::Section;
    int line = 0;                    // line of the marked line, for messages
    std::string title;               // section title, signature, or class name
    std::string key;                 // registered name (functions, classes)
    std::vector<std::string> names;  // constants: names and prefixes ("KEY_*")
    std::vector<std::string> body;   // description lines
    std::vector<std::string> errors; // "! " lines without the marker
};

struct Notes {
    std::vector<std::string> preamble;  // text before the first entry
    std::vector<NoteEntry> entries;
};

// Reads the file; false with a message in error when it cannot be read or a marked line is
// malformed.
bool ReadNotes(const std::string& path, Notes& out, std::string& error);
