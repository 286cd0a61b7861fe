#pragma once
// Windowed swaps keep the pace the board's retrace gives a full-screen
// game: a swap with interval n returns no earlier than n refresh periods
// after the previous swap's deadline, at the rate the open asked for.

#include <cstdint>

#include "swap_interval_limit.h"

// The rate of a Glide refresh code in hertz; an unknown code (0xff is
// "none") counts as 60 Hz.
std::uint32_t refreshRateHz(std::uint32_t refreshCode);

// At a windowed open: the rate asked for, a fresh pace whose first swap
// does not wait, the player's swap interval setting, and the 1 ms timer.
void startFramePace(std::uint32_t refreshCode);

// At a full-screen open, a close and an unload: the 1 ms timer goes back.
void endFramePace();

// Waits, as a retrace would, before a windowed frame is shown.
void paceWindowedSwap(std::uint32_t swapInterval);

// The latest windowed swap's deadline, in counts of the pace's clock: the
// performance counter's, or milliseconds without one.
std::uint64_t framePaceDeadline();
