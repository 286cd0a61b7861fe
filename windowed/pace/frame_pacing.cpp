#include "frame_pacing.h"

#include "fine_timer.h"
#include "pace_time.h"
#include "pacing_clock.h"
#include "sleep_margin.h"
#include "swap_interval_setting.h"
#include "wide_division.h"

namespace {

constexpr std::uint32_t kRefreshRates[] = {60, 70, 72, 75, 80, 90, 100, 85, 120};
constexpr std::uint32_t kDefaultRefreshRate = 60;

// What a sleep is expected to overshoot by before any has been seen: with
// the 1 ms timer, about that; without it, NT's default tick of 15.6 ms.
constexpr std::uint32_t kFineTimerOvershootMilliseconds = 1;
constexpr std::uint32_t kDefaultTimerOvershootMilliseconds = 16;
// A clock this far behind the previous deadline went back (or wrapped);
// within it, the difference is the clock's own jitter.
constexpr std::uint32_t kClockSlipMilliseconds = 1;
// The longest overshoot a sleep can owe the system timer: about a tick of
// the coarsest one in use (NT's default is 15.6 ms). A sleep that ends
// later than this was held off the processor, or the clock stepped.
constexpr std::uint32_t kLongestTimerOvershootMilliseconds = 20;

struct FramePace {
    bool started;  // a swap since the open has set a deadline
    std::uint32_t rateHz;
    // One refresh period: whole counts, and a remainder in 1/rate counts
    // that the deadlines carry, so each deadline is n periods from the
    // pace's start to within a count however long the session runs.
    std::uint64_t periodCounts;
    std::uint32_t periodRemainder;
    std::uint32_t carriedRemainder;
    std::uint64_t deadline;
    // No paced frame is shown sooner than half a period after the one
    // before, so that the frame after one of ours that came late does not
    // flash past; the deadlines stay where they were all the same.
    std::uint64_t earliestNext;
    std::uint64_t halfPeriodCounts;
    std::int32_t playerInterval;  // or kApplicationsInterval
    std::uint64_t clockSlipCounts;
    PaceTime time;
    SleepMargin margin;
};

FramePace framePace = {};

// The carried remainder and the deadline it belongs to.
struct Deadline {
    std::uint64_t counts;
    std::uint32_t carriedRemainder;
};

Deadline periodsAfter(const FramePace& pace, std::uint32_t periods)
{
    Deadline next{pace.deadline, pace.carriedRemainder};
    for (std::uint32_t period = 0; period < periods; ++period) {
        next.counts += pace.periodCounts;
        next.carriedRemainder += pace.periodRemainder;
        if (next.carriedRemainder >= pace.rateHz) {
            next.carriedRemainder -= pace.rateHz;
            ++next.counts;
        }
    }
    return next;
}

void restartPaceAt(FramePace& pace, std::uint64_t now)
{
    pace.started = true;
    pace.deadline = now;
    pace.carriedRemainder = 0;
    pace.earliestNext = now + pace.halfPeriodCounts;
}

// Sleeps while the rest of the wait is longer than the margin, then spins
// for the last stretch, yielding the processor. Every sleep teaches the
// margin. Gives up if the clock goes back past the start of the wait.
// Returns the time the wait ended.
std::uint64_t waitUntil(FramePace& pace, std::uint64_t deadline, std::uint64_t longest)
{
    std::uint64_t now = paceNow(pace.time);
    for (;;) {
        auto remaining = static_cast<std::int64_t>(deadline - now);
        if (remaining <= 0 || static_cast<std::uint64_t>(remaining) > longest + pace.clockSlipCounts) {
            return now;
        }
        std::uint64_t margin = sleepMarginCounts(pace.margin);
        DWORD sleepable = static_cast<std::uint64_t>(remaining) > margin
                              ? wholeMillisecondsIn(pace.time, static_cast<std::uint64_t>(remaining) - margin)
                              : 0;
        pacingClock.sleep(sleepable);
        std::uint64_t woken = paceNow(pace.time);
        if (sleepable != 0) {
            noteSleep(pace.margin, countsInMilliseconds(pace.time, sleepable), woken - now);
        }
        now = woken;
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
    pace.rateHz = refreshRateHz(refreshCode);
    // Before the timer: a pace on WINMM's clock takes the timer from the
    // copy it reads the clock from.
    startPaceTime(pace.time);
    WideQuotient period = divideWide(pace.time.countsPerSecond, pace.rateHz);
    pace.periodCounts = period.quotient;
    pace.periodRemainder = period.remainder;
    pace.carriedRemainder = 0;
    pace.halfPeriodCounts = pace.periodCounts / 2;
    pace.clockSlipCounts = countsInMilliseconds(pace.time, kClockSlipMilliseconds);
    pace.playerInterval = playerSwapInterval();
    bool fine = takeFineTimer();
    startSleepMargin(pace.margin,
                     countsInMilliseconds(pace.time, fine ? kFineTimerOvershootMilliseconds
                                                          : kDefaultTimerOvershootMilliseconds),
                     countsInMilliseconds(pace.time, kLongestTimerOvershootMilliseconds));
}

void endFramePace()
{
    giveBackFineTimer();
}

void paceWindowedSwap(std::uint32_t swapInterval)
{
    FramePace& pace = framePace;
    std::uint64_t now = paceNow(pace.time);
    std::uint32_t asked =
        pace.playerInterval != kApplicationsInterval ? static_cast<std::uint32_t>(pace.playerInterval) : swapInterval;
    std::uint32_t interval = asked < kLongestSwapInterval ? asked : kLongestSwapInterval;
    if (!pace.started || interval == 0) {
        restartPaceAt(pace, now);
        return;
    }
    Deadline next = periodsAfter(pace, interval);
    std::uint64_t wait = next.counts - pace.deadline;
    auto remaining = static_cast<std::int64_t>(next.counts - now);
    // A wait longer than the whole interval means the clock went back or
    // wrapped: start again.
    if (remaining > 0 && static_cast<std::uint64_t>(remaining) > wait + pace.clockSlipCounts) {
        restartPaceAt(pace, now);
        return;
    }
    // A frame the game hands in late is due at once (the half period after
    // the one before aside), and the pace starts again from its call: no
    // burst of unpaced frames to catch up.
    if (remaining <= 0) {
        next = Deadline{now, 0};
    }
    std::uint64_t until = next.counts;
    if (static_cast<std::int64_t>(pace.earliestNext - until) > 0) {
        until = pace.earliestNext;
    }
    std::uint64_t ended = waitUntil(pace, until, wait);
    noteWaitEnd(pace.margin);
    // However late the wait itself woke, the deadline is the one it waited
    // for, as the board's retraces keep their time whatever its frames do:
    // no wake of ours is lost for good.
    pace.deadline = next.counts;
    pace.carriedRemainder = next.carriedRemainder;
    pace.earliestNext = ended + pace.halfPeriodCounts;
}

std::uint64_t framePaceDeadline()
{
    return framePace.deadline;
}
