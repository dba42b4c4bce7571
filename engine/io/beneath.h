#pragma once
#include <sys/types.h>

#include <string>

// Opening a path beneath a directory without ever leaving it. The path is resolved relative
// to the directory descriptor rootFd, one name at a time by the kernel, so no symbolic link,
// no ".." inside a link's target and no rename racing with the call can lead outside:
//   - a link whose target stays beneath the root is followed (a final link too, unless the
//     flags hold O_NOFOLLOW);
//   - a link with an absolute target is refused, even one that points back inside;
//   - a ".." that would climb above the root is refused (EXDEV);
//   - more than 40 links in one resolution fail with ELOOP, as the kernel's own limit.
// rest is '/'-separated; leading slashes are ignored and an empty rest names the root itself.
// A zero byte in rest fails with EINVAL. The result is a new descriptor (close-on-exec) or -1
// with errno set, as openat(2).
int OpenBeneath(int rootFd, const std::string& rest, int flags, mode_t mode = 0);

// The two ways of doing it, which give the same answers: the kernel's openat2 with
// RESOLVE_BENEATH, and a walk over the names with O_NOFOLLOW that reads each link itself,
// for kernels (or seccomp filters) without openat2. OpenBeneath uses the first and falls
// back to the second when openat2 is refused. The kernel's may also fail with EAGAIN when a
// rename anywhere in the system raced with a ".." (it cannot then rule out an escape); the
// walk, which keeps every directory it passed as a descriptor, answers those too.
int OpenBeneathKernel(int rootFd, const std::string& rest, int flags, mode_t mode);
int OpenBeneathWalk(int rootFd, const std::string& rest, int flags, mode_t mode);

// Whether this kernel lets the process use openat2.
bool KernelOpensBeneath();

// Tests run every file operation through the walk too; nothing else calls this.
void ForceBeneathWalkForTesting(bool walkOnly);
