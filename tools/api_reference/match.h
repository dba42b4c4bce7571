#pragma once
// Pairs the entries of the notes with the registered names.
#include <map>
#include <string>
#include <vector>

#include "notes.h"
#include "registry.h"

struct Matching {
    // Registered name -> index of the entry that describes it.
    std::map<std::string, size_t> entryOf;
    // Constants entry index -> the registered constants it covers, in listing order
    // (exact names first, then prefix matches by value and name).
    std::map<size_t, std::vector<std::string>> constantsOf;
    // Registered names no entry describes, in name order.
    std::vector<std::string> undescribed;
    // Every difference, worded for the person who has to fix it.
    std::vector<std::string> problems;
};

Matching MatchNotes(const Notes& notes, const Registry& registry);

// Notes entries for every undescribed name, to paste into the notes and complete.
std::string Stubs(const Matching& matching, const Registry& registry);
