#pragma once
// A fake clock behind pacingClock: time moves only when the code sleeps or
// the test says the application worked, so every wait can be timed exactly.

#include <windows.h>

#include <cstdint>

struct FakeClock {
    // Scripted behaviour.
    bool hasCounter;               // QueryPerformanceFrequency succeeds
    double sleepQuantumMs;         // Sleep(n >= 1) lasts the least multiple of this that is >= n
    double yieldMs;                // what a Sleep(0) costs
    double tickStepMs;             // GetTickCount moves in steps of this
    DWORD tickCountAtInstall;

    // The true time, in counts of kFakeCounterFrequency.
    LONGLONG counter;
    LONGLONG counterAtInstall;

    // What the code under test did with it.
    int sleeps;      // Sleep(n >= 1) calls
    int yields;      // Sleep(0) calls
    double yieldedMs;
    long reads;
};

constexpr LONGLONG kFakeCounterFrequency = 10000000;
constexpr double kNtSleepQuantumMs = 15.6;

extern FakeClock fakeClock;

// The true time in milliseconds.
double fakeNowMs();
// The application's own work between two swaps.
void advanceFakeClock(double milliseconds);

// Resets the clock (counter present, NT's 15.6 ms sleeps) and puts it behind pacingClock.
void installFakeClock();
void removeFakeClock();
