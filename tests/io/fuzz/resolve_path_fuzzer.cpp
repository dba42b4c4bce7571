// The resolver on arbitrary strings: whatever it accepts lies under one of the three
// directories, holds no "..", no colon and no NUL, and keeps the script's text as its
// virtual path. It never touches the file system, so the fuzzer needs no files.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "io/paths.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetCommonDir("common");
    SetDataDir("data");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path(reinterpret_cast<const char*>(data), size);
    std::string virtualPath = "unset", realPath = "unset";
    if (!ResolvePath(path, virtualPath, realPath)) {
        Check(virtualPath == "unset" && realPath == "unset");
        return 0;
    }
    Check(path.find("..") == std::string::npos);
    Check(path.find(':') == std::string::npos);
    Check(path.find('\0') == std::string::npos);
    Check(path.empty() || (path[0] != '.' && path[0] != '~' && path[0] != '\\'));
    Check(virtualPath == path || virtualPath == "/data/" + path || (path.empty() && virtualPath == "/data"));
    Check(StartsWith(virtualPath, "/data") || StartsWith(virtualPath, "/common") ||
          StartsWith(virtualPath, "/engine"));

    const std::string* dir = StartsWith(virtualPath, "/data") ? &DataDir()
                             : StartsWith(virtualPath, "/common") ? &CommonDir()
                                                                   : &EngineDir();
    Check(StartsWith(realPath, *dir));
    const std::string rest = realPath.substr(dir->size());
    Check(rest.empty() || rest[0] == '/');
    Check(rest.find('\\') == std::string::npos);
    Check(rest.find("..") == std::string::npos);

    std::string normalized = path;
    Check(NormalizePath(normalized) && normalized == virtualPath);
    return 0;
}
