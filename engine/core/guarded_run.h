#pragma once
#include <functional>
#include "core/log.h"

// Runs the game and keeps any exception from leaving it: a standard exception is logged as
// "Exception caught: " and its text ("N/A" when it has none), anything else as
// "Unknown exception caught". The run ends either way and shut-down proceeds as normal.
void RunGuarded(Log* log, const std::function<void()>& run);
