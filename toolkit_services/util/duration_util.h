#pragma once

#include <chrono>

// Seconds from the settings as a duration: seconds * 1000 truncated toward
// zero, in milliseconds. NaN gives 0; values beyond +-INT_MAX milliseconds
// (about 24.8 days) saturate there, so every Qt timer and socket API taking
// int milliseconds can use the result unchanged.
std::chrono::milliseconds secondsToDuration(double seconds);
