// A ceiling on the memory of a fuzz run. Scripts may ask for gigabytes on purpose (an array of
// 2^26 elements, a string doubled thirty times); the VM turns a failed allocation into an "out
// of memory" script error, so allocations past the ceiling fail here instead of tripping
// libFuzzer's memory limit. Every object of the VM, strings included, comes through
// operator new.
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

constexpr size_t kCeiling = size_t(256) << 20;
// A header in front of every block keeps its size (16 bytes keep the block's alignment).
constexpr size_t kHeader = 16;
size_t g_live = 0;

void* Allocate(size_t n) {
  if (n > kCeiling || g_live + n > kCeiling) throw std::bad_alloc();
  void* block = std::malloc(n + kHeader);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = n;
  g_live += n;
  return static_cast<char*>(block) + kHeader;
}

void Free(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - kHeader;
  g_live -= *static_cast<size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try { return Allocate(n); } catch (const std::bad_alloc&) { return nullptr; }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try { return Allocate(n); } catch (const std::bad_alloc&) { return nullptr; }
}
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
