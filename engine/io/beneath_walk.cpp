// The descriptor walk behind OpenBeneath where openat2 is missing. Every name is opened
// relative to the descriptor of the directory before it with O_NOFOLLOW, so the kernel never
// follows a link on its own: a link is opened as itself, its target read with readlinkat and
// resolved here by the same rules. The directories passed so far are kept as descriptors;
// ".." goes back to the one before, and going back from the root is refused. A name swapped
// for a link between two calls is met as that link, never followed behind the walk's back.
#include "io/beneath.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "io/unique_fd.h"

namespace {

constexpr int kMaxLinks = 40;  // the kernel's MAXSYMLINKS

// One name still to resolve. slash: a '/' followed it, so it must be a directory.
struct Name {
    std::string text;
    bool slash;
};

int OpenAt(int dirFd, const std::string& name, int flags, mode_t mode) {
    int fd;
    do {
        fd = openat(dirFd, name.c_str(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

class Walk {
public:
    Walk(int rootFd, const std::string& rest, int flags, mode_t mode)
        : flags_(flags | O_CLOEXEC), mode_(mode) {
        dirs_.emplace_back(fcntl(rootFd, F_DUPFD_CLOEXEC, 0));
        push(rest, false);
    }

    int run() {
        if (!dirs_.back()) return -1;
        if (pending_.empty()) return OpenAt(current(), ".", flags_, mode_);  // the root itself
        // Every turn either ends the walk or leaves names queued.
        for (;;) {
            Name name = std::move(pending_.back());
            pending_.pop_back();
            const bool last = pending_.empty();
            if (name.text == "..") {
                if (dirs_.size() == 1) return fail(EXDEV);  // would climb out of the root
                dirs_.pop_back();
                if (last) return OpenAt(current(), ".", flags_, mode_);
            } else if (last) {
                const int fd = openLast(name);
                if (fd != kFollowed) return fd;
            } else if (name.text != "." && !enter(name)) {
                return -1;
            }
        }
    }

private:
    static constexpr int kFollowed = -2;  // openLast met a link and queued its target

    int current() const { return dirs_.back().get(); }

    static int fail(int error) {
        errno = error;
        return -1;
    }
    static bool refuse(int error) {
        errno = error;
        return false;
    }

    // Queues the names of path, first name last; slashAfter marks the last one as a directory.
    void push(const std::string& path, bool slashAfter) {
        std::vector<Name> names;
        size_t i = 0;
        while (i < path.size()) {
            if (path[i] == '/') {
                ++i;
                continue;
            }
            size_t end = path.find('/', i);
            if (end == std::string::npos) end = path.size();
            names.push_back({path.substr(i, end - i), end < path.size()});
            i = end;
        }
        if (!names.empty() && slashAfter) names.back().slash = true;
        for (auto it = names.rbegin(); it != names.rend(); ++it) pending_.push_back(std::move(*it));
    }

    // Queues the target of the link opened as linkFd in place of name; false with errno set
    // when it may not be followed.
    bool follow(int linkFd, const Name& name) {
        if (++links_ > kMaxLinks) return refuse(ELOOP);
        char target[PATH_MAX];
        const ssize_t length = readlinkat(linkFd, "", target, sizeof target);
        if (length < 0) return false;
        if (length == static_cast<ssize_t>(sizeof target)) return refuse(ENAMETOOLONG);
        if (length == 0) return refuse(ENOENT);
        // Absolute targets are refused like openat2's RESOLVE_BENEATH does, even when they
        // happen to name a place inside the root: the root's own path is not the game's to know.
        if (target[0] == '/') return refuse(EXDEV);
        push(std::string(target, static_cast<size_t>(length)), name.slash);
        return true;
    }

    // A name with more to come: it must be a directory, or a link that leads to one.
    bool enter(const Name& name) {
        UniqueFd fd(OpenAt(current(), name.text, O_PATH | O_NOFOLLOW, 0));
        struct stat info;
        if (!fd || fstat(fd.get(), &info) != 0) return false;
        if (S_ISLNK(info.st_mode)) return follow(fd.get(), name);
        if (!S_ISDIR(info.st_mode)) return refuse(ENOTDIR);
        dirs_.push_back(std::move(fd));
        return true;
    }

    // The last name, opened with the caller's flags; kFollowed when it was a link to follow.
    int openLast(const Name& name) {
        // A '/' after the name makes the kernel follow a link even under O_NOFOLLOW.
        const bool followLink = !(flags_ & O_NOFOLLOW) || name.slash;
        if (name.slash && (flags_ & O_CREAT)) return fail(EISDIR);  // as open(2) does
        const int flags = flags_ | O_NOFOLLOW | (name.slash ? O_DIRECTORY : 0);
        UniqueFd fd(OpenAt(current(), name.text, flags, mode_));
        if (fd) {
            // Only O_PATH opens a link itself; any other open of one fails with ELOOP.
            if (!followLink || !(flags & O_PATH)) return fd.release();
            struct stat info;
            if (fstat(fd.get(), &info) != 0) return -1;
            if (!S_ISLNK(info.st_mode)) return fd.release();
            return follow(fd.get(), name) ? kFollowed : -1;
        }
        // A link gives ELOOP, or ENOTDIR when a directory was asked for: is it one?
        const int error = errno;
        if (!followLink || (error != ELOOP && !(error == ENOTDIR && (flags & O_DIRECTORY)))) return -1;
        UniqueFd link(OpenAt(current(), name.text, O_PATH | O_NOFOLLOW, 0));
        struct stat info;
        if (!link || fstat(link.get(), &info) != 0 || !S_ISLNK(info.st_mode)) return fail(error);
        return follow(link.get(), name) ? kFollowed : -1;
    }

    const int flags_;
    const mode_t mode_;
    std::vector<UniqueFd> dirs_;  // dirs_[0] the root; each next one a directory in the one before
    std::vector<Name> pending_;   // the next name at the back
    int links_ = 0;
};

}  // namespace

int OpenBeneathWalk(int rootFd, const std::string& rest, int flags, mode_t mode) {
    if (rest.find('\0') != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    // The kernel takes no name of PATH_MAX bytes or more (leading slashes ignored, as there).
    const size_t start = rest.find_first_not_of('/');
    if (start != std::string::npos && rest.size() - start >= PATH_MAX) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return Walk(rootFd, rest, flags, mode).run();
}
