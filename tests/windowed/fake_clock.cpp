#include "fake_clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pacing_clock.h"

FakeClock fakeClock;

namespace {

PacingClock savedClock;

// A wait that never ends would hang the suite; no sound wait reads the
// clock this often between two frames of the application's.
constexpr long kRunawayReads = 20000000;

constexpr long long kMicrosecondsPerSecond = 1000000;
const HMODULE kFakeWinmm = reinterpret_cast<HMODULE>(0x7a000000);

void countRead()
{
    ++fakeClock.reads;
    if (++fakeClock.readsSinceWork == kRunawayReads) {
        std::fprintf(stderr, "fake clock: %ld reads, the wait never ends\n", kRunawayReads);
        std::abort();
    }
}

void advanceMicroseconds(long long microseconds)
{
    fakeClock.counter += microseconds * fakeClock.frequency / kMicrosecondsPerSecond;
}

long sleepQuantumUs()
{
    return fakeClock.periodsHeld > 0 && fakeClock.sleepQuantumUs > 1000 ? 1000 : fakeClock.sleepQuantumUs;
}

BOOL WINAPI fakeQueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    frequency->QuadPart = fakeClock.hasCounter ? fakeClock.frequency : 0;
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
    long long sinceInstallUs =
        (fakeClock.counter - fakeClock.counterAtInstall) * kMicrosecondsPerSecond / fakeClock.frequency;
    long long steppedUs = sinceInstallUs / fakeClock.tickStepUs * fakeClock.tickStepUs;
    return fakeClock.tickCountAtInstall + static_cast<DWORD>(steppedUs / 1000);
}

void WINAPI fakeSleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        ++fakeClock.yields;
        fakeClock.yieldedUs += fakeClock.yieldUs;
        advanceMicroseconds(fakeClock.yieldUs);
        return;
    }
    ++fakeClock.sleeps;
    const long quantum = sleepQuantumUs();
    advanceMicroseconds((milliseconds * 1000LL + quantum - 1) / quantum * quantum + fakeClock.nextSleepLateUs);
    fakeClock.nextSleepLateUs = 0;
}

UINT WINAPI fakeTimeBeginPeriod(UINT milliseconds)
{
    ++fakeClock.periodBegins;
    fakeClock.otherPeriods += milliseconds == 1 ? 0 : 1;
    if (fakeClock.beginPeriodResult == 0) {
        ++fakeClock.periodsHeld;
    }
    return fakeClock.beginPeriodResult;
}

UINT WINAPI fakeTimeEndPeriod(UINT milliseconds)
{
    ++fakeClock.periodEnds;
    fakeClock.otherPeriods += milliseconds == 1 ? 0 : 1;
    --fakeClock.periodsHeld;
    return 0;
}

HMODULE WINAPI fakeLoadLibrary(LPCSTR name)
{
    if (!fakeClock.hasWinmm || lstrcmpiA(name, "winmm.dll") != 0) {
        return nullptr;
    }
    ++fakeClock.winmmLoads;
    return kFakeWinmm;
}

FARPROC WINAPI fakeGetProcAddress(HMODULE module, LPCSTR name)
{
    if (module != kFakeWinmm || !fakeClock.hasTimerFunctions) {
        return nullptr;
    }
    if (std::strcmp(name, "timeBeginPeriod") == 0) {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(fakeTimeBeginPeriod));
    }
    if (std::strcmp(name, "timeEndPeriod") == 0) {
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(fakeTimeEndPeriod));
    }
    return nullptr;
}

BOOL WINAPI fakeFreeLibrary(HMODULE module)
{
    if (module != kFakeWinmm || fakeClock.winmmFrees >= fakeClock.winmmLoads) {
        ++fakeClock.strayFrees;
        return FALSE;
    }
    ++fakeClock.winmmFrees;
    return TRUE;
}

const PacingClock kFakeClock = {fakeQueryPerformanceFrequency, fakeQueryPerformanceCounter, fakeGetTickCount,
                                fakeSleep, fakeLoadLibrary, fakeGetProcAddress, fakeFreeLibrary};

}  // namespace

double fakeNowMs()
{
    return static_cast<double>(fakeClock.counter) * 1000.0 / static_cast<double>(fakeClock.frequency);
}

void advanceFakeClock(double milliseconds)
{
    fakeClock.readsSinceWork = 0;
    advanceMicroseconds(std::llround(milliseconds * 1000.0));
}

void installFakeClock()
{
    // Far from zero, as a machine that has been up for a day.
    const LONGLONG start = 86400LL * kDefaultFakeFrequency;
    fakeClock = FakeClock{};
    fakeClock.hasCounter = true;
    fakeClock.frequency = kDefaultFakeFrequency;
    fakeClock.sleepQuantumUs = kNtSleepQuantumUs;
    fakeClock.yieldUs = 10;
    fakeClock.tickStepUs = kNtSleepQuantumUs;
    fakeClock.tickCountAtInstall = 86400000u;
    fakeClock.hasWinmm = true;
    fakeClock.hasTimerFunctions = true;
    fakeClock.beginPeriodResult = 0;
    fakeClock.counter = start;
    fakeClock.counterAtInstall = start;
    savedClock = pacingClock;
    pacingClock = kFakeClock;
}

void removeFakeClock()
{
    pacingClock = savedClock;
}
