#include "pace_time.h"

#include "fine_timer.h"
#include "pacing_clock.h"
#include "wide_division.h"

namespace {

constexpr std::uint32_t kMillisecondsPerSecond = 1000;

}  // namespace

void startPaceTime(PaceTime& time)
{
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    time.hasCounter = pacingClock.queryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
    time.counterShift = 0;
    if (time.hasCounter) {
        auto countsPerSecond = static_cast<std::uint64_t>(frequency.QuadPart);
        while ((countsPerSecond >> 32) != 0) {
            countsPerSecond >>= 1;
            ++time.counterShift;
        }
        time.countsPerSecond = static_cast<std::uint32_t>(countsPerSecond);
        return;
    }
    time.countsPerSecond = kMillisecondsPerSecond;
    time.milliseconds = winmmMillisecondClock();
    if (time.milliseconds == nullptr) {
        time.milliseconds = pacingClock.getTickCount;
    }
    time.lastMilliseconds = time.milliseconds();
    time.extendedMilliseconds = time.lastMilliseconds;
}

std::uint64_t paceNow(PaceTime& time)
{
    if (time.hasCounter) {
        LARGE_INTEGER counter;
        pacingClock.queryPerformanceCounter(&counter);
        return static_cast<std::uint64_t>(counter.QuadPart) >> time.counterShift;
    }
    DWORD reading = time.milliseconds();
    // The unsigned difference survives the wrap.
    time.extendedMilliseconds += static_cast<DWORD>(reading - time.lastMilliseconds);
    time.lastMilliseconds = reading;
    return time.extendedMilliseconds;
}

std::uint64_t countsInMilliseconds(const PaceTime& time, std::uint32_t milliseconds)
{
    return divideWide(static_cast<std::uint64_t>(milliseconds) * time.countsPerSecond, kMillisecondsPerSecond).quotient;
}

DWORD wholeMillisecondsIn(const PaceTime& time, std::uint64_t counts)
{
    // Whole seconds first, so the product below stays within 64 bits.
    WideQuotient seconds = divideWide(counts, time.countsPerSecond);
    // At 3,000,000 counts a second, 7,000,000 counts are 2 s with 1,000,000 left, giving 2333 ms.
    WideQuotient rest = divideWide(static_cast<std::uint64_t>(seconds.remainder) * kMillisecondsPerSecond,
                                   time.countsPerSecond);
    return static_cast<DWORD>(seconds.quotient * kMillisecondsPerSecond + rest.quotient);
}
