#include "fake_clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "pacing_clock.h"

FakeClock fakeClock;

namespace {

PacingClock savedClock;

// A wait that never ends would hang the suite; no sound wait reads the
// clock this often.
constexpr long kRunawayReads = 20000000;

// 10000000 counts a second make 10000 a millisecond, so a 15.6 ms sleep moves the counter by
// 156000.
constexpr double kCountsPerMs = kFakeCounterFrequency / 1000.0;

void countRead()
{
    if (++fakeClock.reads == kRunawayReads) {
        std::fprintf(stderr, "fake clock: %ld reads, the wait never ends\n", kRunawayReads);
        std::abort();
    }
}

void advance(double milliseconds)
{
    fakeClock.counter += static_cast<LONGLONG>(std::llround(milliseconds * kCountsPerMs));
}

BOOL WINAPI fakeQueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = fakeClock.hasCounter ? kFakeCounterFrequency : 0;
    return fakeClock.hasCounter;
}

BOOL WINAPI fakeQueryPerformanceCounter(LARGE_INTEGER* counter)
{
    countRead();
    counter->QuadPart = fakeClock.hasCounter ? fakeClock.counter : 0;
    return fakeClock.hasCounter;
}

DWORD WINAPI fakeGetTickCount()
{
    countRead();
    double sinceInstall = (fakeClock.counter - fakeClock.counterAtInstall) / kCountsPerMs;
    // Steps are counted from the install: 20 ms in, with 15.6 ms steps, one step has passed, and
    // the cast cuts 15.6 to 15.
    double stepped = std::floor(sinceInstall / fakeClock.tickStepMs) * fakeClock.tickStepMs;
    return fakeClock.tickCountAtInstall + static_cast<DWORD>(stepped);
}

void WINAPI fakeSleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        // Rounding up to the quantum would make Sleep(0) free, and a loop that just yields would
        // never see time pass.
        ++fakeClock.yields;
        fakeClock.yieldedMs += fakeClock.yieldMs;
        advance(fakeClock.yieldMs);
        return;
    }
    ++fakeClock.sleeps;
    // Sleep(16) takes two quanta of 15.6 ms, 31.2 ms in all.
    advance(std::ceil(milliseconds / fakeClock.sleepQuantumMs) * fakeClock.sleepQuantumMs);
}

const PacingClock kFakeClock = {fakeQueryPerformanceFrequency, fakeQueryPerformanceCounter, fakeGetTickCount,
                                fakeSleep};

}  // namespace

double fakeNowMs()
{
    return fakeClock.counter / kCountsPerMs;
}

void advanceFakeClock(double milliseconds)
{
    advance(milliseconds);
}

void installFakeClock()
{
    // Far from zero, as a machine that has been up for a day.
    const LONGLONG start = 86400LL * kFakeCounterFrequency;
    fakeClock = FakeClock{true, kNtSleepQuantumMs, 0.01, kNtSleepQuantumMs, 86400000u, start, start, 0, 0, 0.0, 0};
    // A second install without a remove between would save the fake itself as the clock to
    // restore.
    savedClock = pacingClock;
    pacingClock = kFakeClock;
}

void removeFakeClock()
{
    pacingClock = savedClock;
}
