#pragma once
// How much of a wait is kept off the sleeps, learnt from the sleeps
// themselves: a Sleep lasts up to a system timer tick longer than asked,
// and the tick changes when any program raises or drops the timer
// resolution. The longest overshoot seen is taken at once; it is forgotten
// only slowly, after a stretch of waits in which no sleep came back later.
// A sleep that says nothing of the timer teaches nothing: one that ends
// before it began (the clock went back), or later than a tick could make
// it (the thread was held off the processor, or the clock leapt ahead).

#include <cstdint>

struct SleepMargin {
    std::uint64_t longestOvershoot;  // in pace counts
    std::uint64_t longestBelievable;  // a tick of the coarsest timer
    std::uint32_t waitsSinceLongest;
};

// A fresh margin that expects sleeps to overshoot by up to `expected`, and
// believes no overshoot longer than `believable`.
void startSleepMargin(SleepMargin& margin, std::uint64_t expected, std::uint64_t believable);
// A sleep asked to last `asked` counts, and `slept`, the clock's reading
// after it less the one before: unsigned, so a sleep that ended before it
// began comes to far more than anything believable.
void noteSleep(SleepMargin& margin, std::uint64_t asked, std::uint64_t slept);
void noteWaitEnd(SleepMargin& margin);
// What to keep off a sleep: the longest overshoot and an eighth more, as
// the longest seen is seldom quite a whole tick.
std::uint64_t sleepMarginCounts(const SleepMargin& margin);
