/*
 * Pairs the notes entries with the registered names and collects the differences in both
 * directions as text, without stopping at the first. MatchConstants handles constants, which may
 * be listed by prefix, and MatchNotes handles functions and classes by their key. Both record what
 * they pair in entryOf, and both must be done before the closing pass over the registry, which
 * reports names still absent there as undescribed. Stubs then turns those names into text for the
 * notes.
 */
#include "match.h"

#include <algorithm>

namespace {

// Class members are registered as "Class.member", so the dot tells them from root names.
bool IsMember(const std::string& name) { return name.find('.') != std::string::npos; }

std::string Where(const NoteEntry& e) { return "line " + std::to_string(e.line) + ": "; }

// The registry does not tell a static from a method, so both kinds accept a function that is a
// class member.
bool KindFits(EntryKind entry, const std::string& name, ApiKind registered) {
    switch (entry) {
    case EntryKind::Function: return registered == ApiKind::Function && !IsMember(name);
    case EntryKind::Method:
    case EntryKind::Static: return registered == ApiKind::Function && IsMember(name);
    case EntryKind::Class: return registered == ApiKind::Class;
    case EntryKind::Constants: return registered == ApiKind::Constant;
    case EntryKind::Section: break;
    }
    return false;
}

void MatchConstants(const Notes& notes, const Registry& registry, Matching& m) {
    // Exact names first: a name listed exactly belongs to that entry whatever prefix
    // patterns say.
    std::vector<std::pair<std::string, size_t>> prefixes;
    for (size_t i = 0; i < notes.entries.size(); ++i) {
        const NoteEntry& e = notes.entries[i];
        if (e.kind != EntryKind::Constants) continue;
        // Creates the list even if nothing matches, so a constants entry can be looked up by its
        // index in any case.
        m.constantsOf[i];
        for (const std::string& name : e.names) {
            if (name.back() == '*') {
                // Kept without the star: "KEY_*" becomes "KEY_". A lone "*" becomes the empty
                // prefix, which matches all constants not named exactly.
                prefixes.emplace_back(name.substr(0, name.size() - 1), i);
                continue;
            }
            auto it = registry.items.find(name);
            if (it == registry.items.end()) {
                m.problems.push_back(Where(e) + name + " is described but not registered");
            } else if (it->second.kind != ApiKind::Constant) {
                m.problems.push_back(Where(e) + name + " is listed as a constant but registered as a " +
                                     KindName(it->second.kind));
            } else if (m.entryOf.count(name)) {
                m.problems.push_back(Where(e) + name + " is described twice");
            } else {
                m.entryOf[name] = i;
                m.constantsOf[i].push_back(name);
            }
        }
    }
    std::map<size_t, std::vector<std::string>> byPrefix;
    std::map<std::string, int> prefixHits;
    for (const auto& [name, item] : registry.items) {
        // Names claimed exactly above are skipped, so they cannot conflict with a prefix.
        if (item.kind != ApiKind::Constant || m.entryOf.count(name)) continue;
        const std::pair<std::string, size_t>* found = nullptr;
        for (const auto& p : prefixes) {
            if (name.compare(0, p.first.size(), p.first) != 0) continue;
            // Two prefixes fit, as KEY_* and KEY_PAD_* do for KEY_PAD_A. The constant still goes
            // to the one listed first, so it is not reported as undescribed as well.
            if (found) {
                m.problems.push_back(name + " matches both " + found->first + "* and " + p.first +
                                     "*; list it by name");
                break;
            }
            found = &p;
        }
        if (!found) continue;
        m.entryOf[name] = found->second;
        byPrefix[found->second].push_back(name);
        ++prefixHits[found->first];
    }
    for (auto& [index, names] : byPrefix) {
        // Numeric order with the name as tie-break: B=10, C=2 and A=10 come out as C, A, B.
        std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
            int32_t va = registry.items.at(a).value, vb = registry.items.at(b).value;
            return va != vb ? va < vb : a < b;
        });
        auto& list = m.constantsOf[index];
        list.insert(list.end(), names.begin(), names.end());
    }
    // Only constants assigned through the prefix count as hits. A prefix whose constants are all
    // named exactly, or all taken by an earlier prefix, is therefore reported.
    for (const auto& p : prefixes)
        if (!prefixHits[p.first])
            m.problems.push_back(Where(notes.entries[p.second]) + p.first +
                                 "* matches no registered constant");
}

}  // namespace

Matching MatchNotes(const Notes& notes, const Registry& registry) {
    Matching m;
    MatchConstants(notes, registry, m);
    for (size_t i = 0; i < notes.entries.size(); ++i) {
        const NoteEntry& e = notes.entries[i];
        if (e.kind == EntryKind::Section || e.kind == EntryKind::Constants) continue;
        auto it = registry.items.find(e.key);
        if (it == registry.items.end()) {
            m.problems.push_back(Where(e) + e.key + " is described but not registered");
            continue;
        }
        if (m.entryOf.count(e.key)) {
            m.problems.push_back(Where(e) + e.key + " is described twice");
            continue;
        }
        // A misfit does not claim the name. Unless another entry describes it, the closing pass
        // reports it as undescribed too, and Stubs offers a heading of the right kind.
        if (!KindFits(e.kind, e.key, it->second.kind)) {
            m.problems.push_back(Where(e) + e.key + " is registered as a " + KindName(it->second.kind) +
                                 (IsMember(e.key) ? " member" : "") + ", which this entry does not describe");
            continue;
        }
        // Adds a problem but does not skip the entry: the name is described, only its debug name
        // differs.
        if (it->second.kind == ApiKind::Function && it->second.debugName != e.key)
            m.problems.push_back(e.key + " is registered with the debug name '" + it->second.debugName +
                                 "' instead of '" + e.key + "'");
        m.entryOf[e.key] = i;
    }
    // The registry is walked in name order, which gives undescribed and the stubs the same order.
    for (const auto& [name, item] : registry.items) {
        if (m.entryOf.count(name)) continue;
        m.undescribed.push_back(name);
        m.problems.push_back(name + " (" + KindName(item.kind) + (IsMember(name) ? " member" : "") +
                             ") is registered but not described");
    }
    return m;
}

std::string Stubs(const Matching& matching, const Registry& registry) {
    std::string out;
    for (const std::string& name : matching.undescribed) {
        // at() throws for an unknown name, so this must be the registry the matching was made
        // from.
        const ApiItem& item = registry.items.at(name);
        switch (item.kind) {
        case ApiKind::Function:
            // Statics come out as "method" too, since the registry holds nothing to tell them
            // apart.
            out += std::string(IsMember(name) ? "### method " : "### function ") + name + "()\n\n";
            break;
        case ApiKind::Class: out += "### class " + name + "\n\n"; break;
        case ApiKind::Constant: out += "### constants " + name + "\n\n"; break;
        // No entry kind describes such a value, so this is a remark and not a heading ReadNotes
        // would take as an entry.
        case ApiKind::Other: out += "(" + name + " is a " + item.typeName + ")\n\n"; break;
        }
    }
    return out;
}
