#pragma once
// The player's FX_GLIDE_SWAPINTERVAL, which the Glide runtime obeys in full
// screen: a decimal value of 0 or more replaces the application's swap
// interval of every swap.

#include <cstdint>

// What a value of the variable means: the interval it sets, or, for an
// empty, negative or non-decimal value, kApplicationsInterval. Values above
// kLongestSwapInterval count as it.
constexpr std::int32_t kApplicationsInterval = -1;
std::int32_t parseSwapIntervalSetting(const char* value);

// Reads the variable from the process environment; unset or too long for
// any sound value counts as kApplicationsInterval.
std::int32_t playerSwapInterval();
