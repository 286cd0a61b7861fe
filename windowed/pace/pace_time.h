#pragma once
// The clock of the windowed pace, in whole counts: the performance counter's
// where there is one, else the tick count's milliseconds. Integers only, so
// every time and deadline is exact for sessions of any length, whatever
// precision and rounding the caller left the x87 in.

#include <windows.h>

#include <cstdint>

struct PaceTime {
    bool hasCounter;  // else the tick count is the clock
    // Counter readings are taken this many bits down, so that the rate fits
    // in 32 bits for the divisions.
    std::uint32_t counterShift;
    std::uint32_t countsPerSecond;
    // The tick count carried on past its 49-day wrap.
    std::uint64_t extendedTicks;
    DWORD lastTick;
};

void startPaceTime(PaceTime& time);
std::uint64_t paceNow(PaceTime& time);
std::uint64_t countsInMilliseconds(const PaceTime& time, std::uint32_t milliseconds);
// Rounded down.
DWORD wholeMillisecondsIn(const PaceTime& time, std::uint64_t counts);
