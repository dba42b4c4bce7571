// Memory limits of a script run under fuzzing. Scripts may ask for gigabytes on purpose (an
// array of 2^26 elements, a string doubled thirty times) or copy a growing string at every
// step; the VM turns a failed allocation into the script error "out of memory", so while a
// script runs, allocations past the limits fail here instead of tripping libFuzzer's memory
// limit or its timeout. Every object of the VM, strings included, comes through operator new.
#include "fuzz_vm.h"
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

// Bytes live at once, beyond what was live when the run started.
constexpr size_t kLiveCeiling = size_t(256) << 20;
// Bytes allocated in all during one run: bounds the work of copying, which steps do not count.
constexpr size_t kRunTotal = size_t(512) << 20;
// A header in front of every block keeps its size (16 bytes keep the block's alignment).
constexpr size_t kHeader = 16;

size_t g_live = 0;
bool g_limited = false;
size_t g_liveAtStart = 0;
size_t g_allocatedInRun = 0;

void* Allocate(size_t n) {
  if (g_limited) {
    if (n > kLiveCeiling || g_live + n > g_liveAtStart + kLiveCeiling || n > kRunTotal - g_allocatedInRun)
      throw std::bad_alloc();
    g_allocatedInRun += n;
  }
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

void LimitMemory(bool on) {
  g_limited = on;
  g_liveAtStart = g_live;
  g_allocatedInRun = 0;
}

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
