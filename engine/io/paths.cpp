/*
 * Turns virtual script paths into real ones against three directory strings, and changes the
 * current directory of the process. EngineDir is fetched on first use and cached, so it must be
 * asked for before EnterDirectory moves the process elsewhere. SetCommonDir and SetDataDir may
 * build on EngineDir; until they run, their strings are empty and ResolvePath refuses the paths
 * below them. PathExists and NormalizePath both rely on ResolvePath, which uses JoinPath to build
 * the real path.
 */
#include "io/paths.h"

#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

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

bool ResolvePath(const std::string& path, std::string& virtualPath, std::string& realPath) {
    if (!path.empty() && (path[0] == '\\' || path[0] == '~' || path[0] == '.')) return false;
    if (path.find(':') != std::string::npos) return false;
    // This refuses ".." anywhere, not just as a whole path component, so a name like "a..b" is
    // rejected too.
    if (path.find("..") != std::string::npos) return false;
    // No operating-system call can take a name with a NUL inside: it would name another file.
    if (path.find('\0') != std::string::npos) return false;

    if (path.empty() || path[0] != '/') {
        // Relative: inside "/data". A directory not set yet would make the path relative to
        // the current directory (or to the file-system root), so refuse instead.
        if (DataDir().empty()) return false;
        // The real path is finished before either output is written, so the result stays right
        // even when path is the same string as one of the outputs.
        std::string real = path.empty() ? DataDir() : JoinPath(DataDir(), path);
        virtualPath = path.empty() ? std::string("/data") : "/data/" + path;
        realPath = std::move(real);
        return true;
    }
    for (const Root& root : kRoots) {
        if (!StartsWith(path, root.prefix, root.length)) continue;
        const std::string& dir = root.dir();
        if (dir.empty()) return false;
        // "/data" alone gives the directory itself; "/data/x" passes "/x" to JoinPath, which then
        // adds no second slash.
        std::string real = path.size() == root.length ? dir : JoinPath(dir, path.substr(root.length));
        virtualPath = path;
        realPath = std::move(real);
        return true;
    }
    return false;
}

bool PathExists(const std::string& path) {
    std::string virtualPath, realPath;
    if (!ResolvePath(path, virtualPath, realPath)) return false;
    std::error_code error;
    // The overload with an error code reports failures through it instead of throwing.
    return std::filesystem::exists(realPath, error) && !error;
}

bool NormalizePath(std::string& path) {
    std::string virtualPath, realPath;
    if (!ResolvePath(path, virtualPath, realPath)) return false;
    path = std::move(virtualPath);
    return true;
}
