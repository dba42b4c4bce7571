/*
 * Replaces the global operator new and delete so that a test can make memory run out from a chosen
 * request on. The replaced forms of new share one switch and one counter through Allocate, and
 * blocks go back through free whether or not failing is on.
 */
#include "failing_allocator.h"
#include <cstdlib>
#include <new>

namespace {
bool g_armed = false;
size_t g_count = 0;
size_t g_first_failure = 0;

void* Allocate(size_t n) {
  // The counter moves only while armed, and refused requests count too: with g_first_failure at 2,
  // requests 0 and 1 succeed and 2 onward throw.
  if (g_armed && g_count++ >= g_first_failure) throw std::bad_alloc();
  // malloc(0) may return null, which the next check would take for exhausted memory.
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

void FailAllocationsFrom(size_t first_failure) {
  g_count = 0;
  g_first_failure = first_failure;
  g_armed = true;
}

size_t StopFailing() {
  g_armed = false;
  return g_count;
}

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  try { return Allocate(n); } catch (const std::bad_alloc&) { return nullptr; }
}
void* operator new[](size_t n, const std::nothrow_t&) noexcept {
  try { return Allocate(n); } catch (const std::bad_alloc&) { return nullptr; }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
