#pragma once
// The clock of the windowed pace, in whole counts: the performance counter's
// where there is one, else milliseconds: WINMM's timeGetTime, 1 ms fine
// while the 1 ms timer is held, and only where WINMM is missing the tick
// count, which keeps to the system's default tick. Integers only, so
// every time and deadline is exact for sessions of any length, whatever
// precision and rounding the caller left the x87 in.

#include <windows.h>

#include <cstdint>

struct PaceTime {
    bool hasCounter;  // else a millisecond clock
    // Counter readings are taken this many bits down, so that the rate fits
    // in 32 bits for the divisions.
    std::uint32_t counterShift;
    std::uint32_t countsPerSecond;
    // Without a counter, the millisecond clock read, carried on past its
    // 49-day wrap.
    DWORD(WINAPI* milliseconds)();
    std::uint64_t extendedMilliseconds;
    DWORD lastMilliseconds;
};

void startPaceTime(PaceTime& time);
std::uint64_t paceNow(PaceTime& time);
std::uint64_t countsInMilliseconds(const PaceTime& time, std::uint32_t milliseconds);
// Rounded down.
DWORD wholeMillisecondsIn(const PaceTime& time, std::uint64_t counts);
