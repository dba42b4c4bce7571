/*
 * Replaces the global operator new and delete with versions built on malloc and free. Between
 * arming and disarming, each request larger than the recorded maximum replaces it; arming resets
 * that maximum.
 */
#include "allocation_probe.h"
#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> g_armed{false};
std::atomic<size_t> g_largest{0};

void* Allocate(size_t n) {
  if (g_armed.load(std::memory_order_relaxed) && n > g_largest.load(std::memory_order_relaxed)) g_largest = n;
  // malloc(0) may return null, which would look like a failure here, so an empty request takes one
  // byte.
  void* p = malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void ArmAllocationProbe() {
  g_largest = 0;
  g_armed = true;
}

size_t DisarmAllocationProbe() {
  g_armed = false;
  return g_largest;
}

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }
