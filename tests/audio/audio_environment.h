#pragma once
#include <chrono>
#include <functional>
#include <thread>

// Opens the audio device once for a test program. Without a sound card the mixer's "null"
// output plays in real time, so playback starts and ends as it would on real hardware.
void UseNullAudioOutput();

// Polls pred until it holds or a bound generous enough for a loaded machine has passed.
bool WaitUntil(const std::function<bool()>& pred,
               std::chrono::milliseconds bound = std::chrono::seconds(30));
