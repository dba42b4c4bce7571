// A replaced operator new that can be told to fail: once armed, every allocation from the
// chosen one on throws std::bad_alloc, as when a memory cap is reached and nothing is freed.
#pragma once
#include <cstddef>

// Allocations made after this call are counted from 0; those numbered first_failure or
// later fail.
void FailAllocationsFrom(size_t first_failure);
// Lets every allocation succeed again; returns how many were asked for while armed.
size_t StopFailing();
