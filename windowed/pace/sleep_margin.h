#pragma once
// How much of a wait is kept off the sleeps, learnt from the sleeps
// themselves: a Sleep lasts up to a system timer tick longer than asked,
// and the tick changes when any program raises or drops the timer
// resolution. The longest overshoot seen is taken at once; it is forgotten
// only slowly, after a stretch of waits in which no sleep came back later.

#include <cstdint>

struct SleepMargin {
    std::uint64_t longestOvershoot;  // in pace counts
    std::uint32_t waitsSinceLongest;
};

// A fresh margin that expects sleeps to overshoot by up to this much.
void startSleepMargin(SleepMargin& margin, std::uint64_t expectedOvershoot);
void noteSleep(SleepMargin& margin, std::uint64_t asked, std::uint64_t slept);
void noteWaitEnd(SleepMargin& margin);
// What to keep off a sleep: the longest overshoot and an eighth more, as
// the longest seen is seldom quite a whole tick.
std::uint64_t sleepMarginCounts(const SleepMargin& margin);
