// Records the largest single allocation made through operator new while armed, so tests can
// show that a stream's claimed sizes do not turn into allocations.
#pragma once
#include <cstddef>

void ArmAllocationProbe();
// Largest request since arming; disarms.
size_t DisarmAllocationProbe();
