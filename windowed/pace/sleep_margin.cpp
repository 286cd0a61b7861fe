#include "sleep_margin.h"

namespace {

// About a second at 60 Hz: sleeps overshoot by anything up to a tick, so a
// run of short overshoots says little until it is long.
constexpr std::uint32_t kWaitsHeld = 64;
// Then each wait takes this share off, so a timer that became finer is
// used within a second or two more.
constexpr std::uint32_t kForgetShare = 16;

}  // namespace

void startSleepMargin(SleepMargin& margin, std::uint64_t expected, std::uint64_t believable)
{
    margin = SleepMargin{expected, believable, 0};
}

void noteSleep(SleepMargin& margin, std::uint64_t asked, std::uint64_t slept)
{
    std::uint64_t overshoot = slept > asked ? slept - asked : 0;
    if (overshoot > margin.longestBelievable) {
        return;
    }
    if (overshoot >= margin.longestOvershoot) {
        margin.longestOvershoot = overshoot;
        margin.waitsSinceLongest = 0;
    }
}

void noteWaitEnd(SleepMargin& margin)
{
    if (margin.waitsSinceLongest < kWaitsHeld) {
        ++margin.waitsSinceLongest;
        return;
    }
    margin.longestOvershoot -= margin.longestOvershoot / kForgetShare;
}

std::uint64_t sleepMarginCounts(const SleepMargin& margin)
{
    return margin.longestOvershoot + margin.longestOvershoot / 8;
}
