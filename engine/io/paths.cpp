#include "io/paths.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "io/beneath.h"

namespace {

std::string g_engineDir;
bool g_engineDirFetched = false;
std::string g_commonDir;
std::string g_dataDir;

std::string CurrentDirectory() {
    std::vector<char> buffer(256);
    // ERANGE means the buffer is too small, so it grows from 256 to 512, 1024 and so on. Any other
    // error, such as a deleted directory, ends the loop with an empty string.
    while (!getcwd(buffer.data(), buffer.size())) {
        if (errno != ERANGE) return std::string();
        buffer.resize(buffer.size() * 2);
    }
    return std::string(buffer.data());
}

std::string WithForwardSlashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// On this platform a path is complete when it starts at the root directory.
bool IsCompletePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

// With the engine in "/opt/e", the value "games\x" gives "/opt/e/games/x", while "/srv/x" stays
// "/srv/x".
std::string DirFromValue(const std::string& value) {
    if (value.empty()) return JoinPath(EngineDir(), "common");
    if (IsCompletePath(value)) return WithForwardSlashes(value);
    return JoinPath(EngineDir(), value);
}

bool StartsWith(const std::string& s, const char* prefix, size_t length) {
    // A string shorter than the prefix compares as different, so "/dat" does not match "/data" and
    // needs no length test first.
    return s.compare(0, length, prefix, length) == 0;
}

// The virtual roots, tested in order by their characters only: "/database" lies in "/data".
struct Root {
    const char* prefix;
    size_t length;
    // A function rather than the string itself, because the directories are set at run time and
    // the table is constexpr.
    const std::string& (*dir)();
};
// Each length must equal that of its prefix, since it also tells ResolvePath where the rest of the
// path begins.
constexpr Root kRoots[] = {
    {"/data", 5, DataDir},
    {"/common", 7, CommonDir},
    {"/engine", 7, EngineDir},
};

}  // namespace

const std::string& EngineDir() {
    // The flag is separate from the string so that a failed fetch, which leaves it empty, is also
    // kept and not tried again later from another directory.
    if (!g_engineDirFetched) {
        g_engineDir = CurrentDirectory();
        g_engineDirFetched = true;
    }
    return g_engineDir;
}

const std::string& CommonDir() { return g_commonDir; }
const std::string& DataDir() { return g_dataDir; }

void SetCommonDir(const std::string& value) { g_commonDir = DirFromValue(value); }
void SetDataDir(const std::string& value) { g_dataDir = DirFromValue(value); }

std::string JoinPath(const std::string& base, const std::string& rest) {
    size_t start = 0;
    if (rest.size() >= 3 && rest[0] == '/' && rest[1] == '/' && rest[2] == ':') start = 3;
    std::string joined;
    joined.reserve(base.size() + 1 + rest.size() - start);
    joined = base;
    // The '/' is added only where neither side brings one: "/a" and "b" give "/a/b". An empty base
    // adds none, as that would turn a relative rest into an absolute path.
    if (!base.empty() && start < rest.size() && rest[start] != '/' && rest[start] != '\\' &&
        base.back() != '/' && base.back() != ':')
        joined.push_back('/');
    for (size_t i = start; i < rest.size(); ++i) joined.push_back(rest[i] == '\\' ? '/' : rest[i]);
    return joined;
}

bool EnterDirectory(const std::string& path) {
    // chdir reads up to the first NUL, so a longer string would enter the directory named by its
    // first part.
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    return chdir(path.c_str()) == 0;
}

namespace {

// ResolvePath's checks and split: the directory of the path's tree and the rest beneath it
// as written (backslashes included). False for a rejected path.
bool SplitPath(const std::string& path, std::string& virtualPath, const std::string*& dir,
               std::string& rest) {
    if (!path.empty() && (path[0] == '\\' || path[0] == '~' || path[0] == '.')) return false;
    if (path.find(':') != std::string::npos) return false;
    if (path.find("..") != std::string::npos) return false;
    // No operating-system call can take a name with a NUL inside: it would name another file.
    if (path.find('\0') != std::string::npos) return false;

    if (path.empty() || path[0] != '/') {
        // Relative: inside "/data". A directory not set yet would make the path relative to
        // the current directory (or to the file-system root), so refuse instead.
        if (DataDir().empty()) return false;
        virtualPath = path.empty() ? std::string("/data") : "/data/" + path;
        dir = &DataDir();
        rest = path;
        return true;
    }
    for (const Root& root : kRoots) {
        if (!StartsWith(path, root.prefix, root.length)) continue;
        if (root.dir().empty()) return false;
        virtualPath = path;
        dir = &root.dir();
        rest = path.substr(root.length);
        return true;
    }
    return false;
}

// A virtual path's tree directory and the rest beneath it with '/' separators; EINVAL for a
// rejected path.
bool SplitForOpening(const std::string& path, std::string& virtualPath, const std::string*& dir,
                     std::string& rest) {
    std::string written;
    if (!SplitPath(path, virtualPath, dir, written)) {
        errno = EINVAL;
        return false;
    }
    rest = JoinPath("", written);
    return true;
}

// A tree's directory by its configured path, links in that path followed.
UniqueFd OpenDirectory(const std::string& dir) {
    return UniqueFd(open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Splits a path after its last name: the part before it and the name with any slashes that
// follow it. False when the path holds no name.
bool SplitLastName(const std::string& path, std::string& before, std::string& name) {
    const size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return false;
    const size_t slash = path.rfind('/', end);
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    before = path.substr(0, start);
    name = path.substr(start);
    return true;
}

}  // namespace

bool ResolvePath(const std::string& path, std::string& virtualPath, std::string& realPath) {
    std::string normalized, rest;
    const std::string* dir = nullptr;
    if (!SplitPath(path, normalized, dir, rest)) return false;
    realPath = rest.empty() ? *dir : JoinPath(*dir, rest);
    virtualPath = std::move(normalized);
    return true;
}

UniqueFd OpenPath(const std::string& path, int flags, mode_t mode, std::string* virtualPath) {
    std::string normalized, rest;
    const std::string* dir = nullptr;
    if (!SplitForOpening(path, normalized, dir, rest)) return UniqueFd();
    UniqueFd root = OpenDirectory(*dir);
    if (!root) return root;
    UniqueFd fd(OpenBeneath(root.get(), rest, flags, mode));
    if (fd && virtualPath) *virtualPath = std::move(normalized);
    return fd;
}

UniqueFd OpenPathParent(const std::string& path, std::string& leaf) {
    std::string normalized, rest, before, name;
    const std::string* dir = nullptr;
    if (!SplitForOpening(path, normalized, dir, rest)) return UniqueFd();
    UniqueFd parent;
    if (SplitLastName(rest, before, name)) {
        UniqueFd root = OpenDirectory(*dir);
        if (!root) return root;
        parent.reset(OpenBeneath(root.get(), before, O_PATH | O_DIRECTORY));
    } else if (SplitLastName(*dir, before, name)) {
        // The tree's own directory: its name is the player's to configure, so it is acted on
        // where the configuration puts it (a script may create "/common", for instance).
        parent = OpenDirectory(before);
    } else {
        errno = EBUSY;  // the file-system root itself
    }
    if (parent) leaf = std::move(name);
    return parent;
}

bool PathExists(const std::string& path) { return static_cast<bool>(OpenPath(path, O_PATH)); }

bool NormalizePath(std::string& path) {
    std::string virtualPath, realPath;
    if (!ResolvePath(path, virtualPath, realPath)) return false;
    path = std::move(virtualPath);
    return true;
}
