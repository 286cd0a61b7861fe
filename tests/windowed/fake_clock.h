#pragma once
// A fake clock behind pacingClock: time moves only when the code sleeps or
// the test says the application worked, so every wait can be timed exactly.
// What runs inside a swap is integer only, so the fake keeps its time under
// whatever x87 control word the test calls the swap with. Behind the same
// seam, a fake WINMM whose timer requests are counted: the game's own copy,
// or the System directory's, which the code may load by its full path.

#include <windows.h>

#include <cstdint>

struct FakeClock {
    // Scripted behaviour.
    bool hasCounter;          // QueryPerformanceFrequency succeeds
    LONGLONG frequency;       // counts per second
    // The system timer's tick: Sleep(n >= 1) lasts the least multiple of it
    // that is >= n ms; 1 ms at most while a timeBeginPeriod(1) is held.
    long sleepQuantumUs;
    long yieldUs;             // what a Sleep(0) costs
    // The next Sleep(n >= 1) wakes this much later, once; so much earlier
    // when negative that it may end before it began (the counter went back).
    long nextSleepLateUs;
    long tickStepUs;          // GetTickCount moves in steps of this
    DWORD tickCountAtInstall;
    // timeGetTime moves in steps of the system timer's tick: tickStepUs, or
    // 1 ms while a timeBeginPeriod(1) is held.
    DWORD timeGetTimeAtInstall;
    bool gameHasWinmm;        // the game has its own WINMM loaded
    const char* systemDirectory;  // what GetSystemDirectoryA gives; null: it fails
    bool hasWinmm;            // the System directory holds winmm.dll
    bool hasTimerFunctions;   // GetProcAddress finds timeBeginPeriod, timeEndPeriod and timeGetTime
    UINT beginPeriodResult;   // 0 grants the request, anything else refuses it

    // The true time, in counts of `frequency`.
    LONGLONG counter;
    LONGLONG counterAtInstall;

    // What the code under test did with it.
    int sleeps;  // Sleep(n >= 1) calls
    int yields;  // Sleep(0) calls
    long long yieldedUs;
    long reads;
    long readsSinceWork;
    int winmmLoads;     // LoadLibraryA of "<System directory>\winmm.dll", found or not
    int winmmFrees;
    bool winmmLoaded;   // the System directory's copy, loaded and not freed since
    int strayLoads;     // LoadLibraryA of any other path
    int strayFrees;     // FreeLibrary of a module that is not a WINMM the code loaded
    int callsIntoFreedWinmm;  // timer calls through a copy no longer loaded
    long winmmReadings;  // timeGetTime calls
    int periodBegins;   // timeBeginPeriod calls, granted or not
    int periodEnds;
    int periodsHeld;    // granted begins less ends
    int otherPeriods;   // begins or ends with a period other than 1 ms
};

constexpr LONGLONG kDefaultFakeFrequency = 10000000;
constexpr long kNtSleepQuantumUs = 15600;

extern FakeClock fakeClock;

// The true time in milliseconds.
double fakeNowMs();
// The application's own work between two swaps.
void advanceFakeClock(double milliseconds);

// The System directory the fake gives unless a test says otherwise.
constexpr char kFakeSystemDirectory[] = "C:\\WINDOWS\\SYSTEM32";

// Resets the clock (counter present, NT's 15.6 ms sleeps, the System
// directory's WINMM granting the 1 ms timer, none loaded by the game) and
// puts it behind pacingClock.
void installFakeClock();
void removeFakeClock();
