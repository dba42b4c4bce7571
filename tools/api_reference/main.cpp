// api_reference: the script API reference, generated from the registration tables.
//
//   api_reference NOTES OUT            writes OUT (docs/api.md) from NOTES (docs/api_notes.md)
//   api_reference --check NOTES OUT    fails unless OUT is exactly what would be written
//   api_reference --stubs NOTES        prints a notes entry for every undescribed name
//
// The registered names come from a live script host: every global function, class, class
// member and constant the engine installs. Every one must be described in NOTES and every
// description must name something registered (with a matching kind and debug name);
// otherwise the tool lists the differences and exits with 1, so the reference cannot drift
// from the code.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "match.h"
#include "notes.h"
#include "registry.h"
#include "render.h"

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: api_reference NOTES OUT | --check NOTES OUT | --stubs NOTES\n");
    return 2;
}

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    out = text.str();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string mode = argc > 1 ? argv[1] : "";
    bool check = mode == "--check", stubs = mode == "--stubs";
    int first = check || stubs ? 2 : 1;
    if (argc != first + (stubs ? 1 : 2)) return Usage();
    std::string notesPath = argv[first];

    Notes notes;
    std::string error;
    if (!ReadNotes(notesPath, notes, error)) {
        std::fprintf(stderr, "api_reference: %s\n", error.c_str());
        return 1;
    }
    Registry registry;
    if (!ReadRegistry(registry)) {
        std::fprintf(stderr, "api_reference: the script host did not start\n");
        return 1;
    }
    Matching matching = MatchNotes(notes, registry);
    if (stubs) {
        std::fputs(Stubs(matching, registry).c_str(), stdout);
        return 0;
    }
    if (!matching.problems.empty()) {
        std::fprintf(stderr, "api_reference: %s and the registered script API differ:\n",
                     notesPath.c_str());
        for (const std::string& p : matching.problems) std::fprintf(stderr, "  %s\n", p.c_str());
        return 1;
    }
    std::string text = RenderReference(notes, registry, matching);
    std::string outPath = argv[first + 1];
    if (check) {
        std::string current;
        if (!ReadFile(outPath, current) || current != text) {
            std::fprintf(stderr,
                         "api_reference: %s is out of date; build the target api_docs and "
                         "commit the result\n",
                         outPath.c_str());
            return 1;
        }
        return 0;
    }
    std::ofstream out(outPath, std::ios::binary);
    out << text;
    if (!out) {
        std::fprintf(stderr, "api_reference: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
