#include "frame_pacing.h"

#include "pacing_clock.h"

namespace {

constexpr std::uint32_t kRefreshRates[] = {60, 70, 72, 75, 80, 90, 100, 85, 120};
constexpr std::uint32_t kDefaultRefreshRate = 60;

// Sleep(1) lasts anything up to a whole timer tick; the longest of a few
// tells the tick apart from a lucky short one.
constexpr int kGranularitySamples = 3;
// Kept off every sleep on top of the granularity, against a late wake-up.
constexpr double kSleepMarginMilliseconds = 1.0;
// A clock this far behind the previous deadline went back (or wrapped);
// within it, the difference is rounding.
constexpr double kClockSlipMilliseconds = 1.0;

// Times are milliseconds since the open, as doubles: the x87 does the
// arithmetic, and no 64-bit integer division is needed.
struct FramePace {
    bool started;  // a swap since the open has set a deadline
    double periodMilliseconds;
    double sleepGranularityMilliseconds;
    bool hasCounter;  // else the tick count is the clock
    double millisecondsPerCount;
    LONGLONG counterOrigin;
    DWORD tickOrigin;
    double deadline;
};

FramePace framePace = {false, 1000.0 / kDefaultRefreshRate, 0.0, false, 0.0, 0, 0, 0.0};

double millisecondsSinceOpen()
{
    if (framePace.hasCounter) {
        LARGE_INTEGER counter;
        pacingClock.queryPerformanceCounter(&counter);
        return static_cast<double>(counter.QuadPart - framePace.counterOrigin) * framePace.millisecondsPerCount;
    }
    // The unsigned difference survives the tick count's wrap.
    return static_cast<double>(pacingClock.getTickCount() - framePace.tickOrigin);
}

// Sleeps while the rest of the wait is safely longer than a sleep can
// overshoot, then spins for the last stretch, yielding the processor.
// Gives up if the clock goes back past the start of the wait.
void waitUntil(double deadline, double longest)
{
    for (;;) {
        double remaining = deadline - millisecondsSinceOpen();
        if (remaining <= 0.0 || remaining > longest + kClockSlipMilliseconds) {
            return;
        }
        double sleepable = remaining - framePace.sleepGranularityMilliseconds - kSleepMarginMilliseconds;
        pacingClock.sleep(sleepable >= 1.0 ? static_cast<DWORD>(static_cast<std::int32_t>(sleepable)) : 0);
    }
}

}  // namespace

std::uint32_t refreshRateHz(std::uint32_t refreshCode)
{
    if (refreshCode < sizeof kRefreshRates / sizeof kRefreshRates[0]) {
        return kRefreshRates[refreshCode];
    }
    return kDefaultRefreshRate;
}

void startFramePace(std::uint32_t refreshCode)
{
    FramePace& pace = framePace;
    pace.started = false;
    pace.periodMilliseconds = 1000.0 / static_cast<double>(refreshRateHz(refreshCode));
    LARGE_INTEGER frequency;
    frequency.QuadPart = 0;
    pace.hasCounter = pacingClock.queryPerformanceFrequency(&frequency) && frequency.QuadPart > 0;
    if (pace.hasCounter) {
        pace.millisecondsPerCount = 1000.0 / static_cast<double>(frequency.QuadPart);
        LARGE_INTEGER origin;
        pacingClock.queryPerformanceCounter(&origin);
        pace.counterOrigin = origin.QuadPart;
    } else {
        pace.tickOrigin = pacingClock.getTickCount();
    }

    double longest = 0.0;
    for (int sample = 0; sample < kGranularitySamples; ++sample) {
        double before = millisecondsSinceOpen();
        pacingClock.sleep(1);
        double slept = millisecondsSinceOpen() - before;
        if (slept > longest) {
            longest = slept;
        }
    }
    pace.sleepGranularityMilliseconds = longest;
}

void paceWindowedSwap(std::uint32_t swapInterval)
{
    FramePace& pace = framePace;
    double now = millisecondsSinceOpen();
    std::uint32_t interval = swapInterval < kLongestSwapInterval ? swapInterval : kLongestSwapInterval;
    if (!pace.started || interval == 0) {
        pace.started = true;
        pace.deadline = now;
        return;
    }
    double wait = static_cast<double>(interval) * pace.periodMilliseconds;
    double deadline = pace.deadline + wait;
    double remaining = deadline - now;
    // A late frame is shown at once and the pace starts again from it: no
    // burst of unpaced frames to catch up. A wait longer than the whole
    // interval means the clock went back or wrapped; start again too.
    if (remaining <= 0.0 || remaining > wait + kClockSlipMilliseconds) {
        pace.deadline = now;
        return;
    }
    waitUntil(deadline, wait);
    pace.deadline = deadline;
}
