#include "fake_clock.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pacing_clock.h"

FakeClock fakeClock;

namespace {

PacingClock savedClock;

// A wait that never ends would hang the suite; no sound wait reads the
// clock this often between two frames of the application's.
constexpr long kRunawayReads = 20000000;

constexpr long long kMicrosecondsPerSecond = 1000000;
const HMODULE kFakeWinmm = reinterpret_cast<HMODULE>(0x7a000000);
const HMODULE kGamesWinmm = reinterpret_cast<HMODULE>(0x7b000000);

void countRead()
{
    ++fakeClock.reads;
    // Sleeping does not reset this tally, only advanceFakeClock and a fresh install do, so a loop
    // that sleeps and reads forever is caught as well.
    if (++fakeClock.readsSinceWork == kRunawayReads) {
        std::fprintf(stderr, "fake clock: %ld reads, the wait never ends\n", kRunawayReads);
        std::abort();
    }
}

void advanceMicroseconds(long long microseconds)
{
    // Multiplies before dividing to keep the fraction: 10 us at 10,000,000 counts per second is
    // 100 counts. A remainder smaller than one count is dropped.
    fakeClock.counter += microseconds * fakeClock.frequency / kMicrosecondsPerSecond;
}

long sleepQuantumUs()
{
    // A held period can shorten the quantum but not lengthen it: 15600 becomes 1000, while 500
    // stays 500.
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

// Whole milliseconds since the install, on a clock that moves in steps of stepUs.
DWORD millisecondsInSteps(long stepUs)
{
    long long sinceInstallUs =
        (fakeClock.counter - fakeClock.counterAtInstall) * kMicrosecondsPerSecond / fakeClock.frequency;
    return static_cast<DWORD>(sinceInstallUs / stepUs * stepUs / 1000);
}

DWORD WINAPI fakeGetTickCount()
{
    countRead();
    return fakeClock.tickCountAtInstall + millisecondsInSteps(fakeClock.tickStepUs);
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
    // Rounds up to whole quanta: with 15600 us, Sleep(1) lasts 15600 us and Sleep(16) lasts 31200
    // us. The lateness is added after the rounding, so it can end a sleep between ticks, and it is
    // cleared below so that it applies once.
    advanceMicroseconds((milliseconds * 1000LL + quantum - 1) / quantum * quantum + fakeClock.nextSleepLateUs);
    fakeClock.nextSleepLateUs = 0;
}

bool isLoaded(bool gamesCopy)
{
    return gamesCopy ? fakeClock.gameHasWinmm : fakeClock.winmmLoaded;
}

// Each copy has functions of its own, so a call through a copy that has
// since been freed shows.
template <bool gamesCopy>
UINT WINAPI fakeTimeBeginPeriod(UINT milliseconds)
{
    fakeClock.callsIntoFreedWinmm += isLoaded(gamesCopy) ? 0 : 1;
    ++fakeClock.periodBegins;
    fakeClock.otherPeriods += milliseconds == 1 ? 0 : 1;
    // A refused request is counted as a begin but holds nothing, so the sleep quantum stays as it
    // was.
    if (fakeClock.beginPeriodResult == 0) {
        ++fakeClock.periodsHeld;
    }
    return fakeClock.beginPeriodResult;
}

template <bool gamesCopy>
UINT WINAPI fakeTimeEndPeriod(UINT milliseconds)
{
    fakeClock.callsIntoFreedWinmm += isLoaded(gamesCopy) ? 0 : 1;
    ++fakeClock.periodEnds;
    fakeClock.otherPeriods += milliseconds == 1 ? 0 : 1;
    // Drops even when nothing is held, so an end without a granted begin shows as a negative
    // count.
    --fakeClock.periodsHeld;
    return 0;
}

template <bool gamesCopy>
DWORD WINAPI fakeTimeGetTime()
{
    fakeClock.callsIntoFreedWinmm += isLoaded(gamesCopy) ? 0 : 1;
    ++fakeClock.winmmReadings;
    countRead();
    const long stepUs = fakeClock.periodsHeld > 0 ? 1000 : fakeClock.tickStepUs;
    return fakeClock.timeGetTimeAtInstall + millisecondsInSteps(stepUs);
}

HMODULE WINAPI fakeGetModuleHandle(LPCSTR name)
{
    if (lstrcmpiA(name, "winmm.dll") != 0) {
        return nullptr;
    }
    // The game's copy is looked at first, so it hides the System directory's copy when both are
    // loaded.
    if (fakeClock.gameHasWinmm) {
        return kGamesWinmm;
    }
    return fakeClock.winmmLoaded ? kFakeWinmm : nullptr;
}

// As Windows does, gives the length, or when the buffer is too small the size
// it needs; into that buffer it writes as much of the name as fits, so a
// caller that takes the result for a name gets some other path.
UINT WINAPI fakeGetSystemDirectory(LPSTR buffer, UINT size)
{
    if (fakeClock.systemDirectory == nullptr) {
        return 0;
    }
    const std::size_t length = std::strlen(fakeClock.systemDirectory);
    // Handled apart because size - 1 below would wrap round for a size of zero.
    if (size == 0) {
        return static_cast<UINT>(length + 1);
    }
    // For the 19 characters of the default directory, a size of 20 returns 19 with the full name;
    // a size of 19 writes 18 characters and a zero, and returns 20.
    const std::size_t written = length < size ? length : size - 1;
    std::memcpy(buffer, fakeClock.systemDirectory, written);
    buffer[written] = '\0';
    return static_cast<UINT>(length < size ? length : length + 1);
}

HMODULE WINAPI fakeLoadLibrary(LPCSTR path)
{
    // The comparison is exact, so a bare "winmm.dll" or a different letter case counts as a stray
    // load.
    if (fakeClock.systemDirectory == nullptr ||
        std::string(path) != std::string(fakeClock.systemDirectory) + "\\winmm.dll") {
        ++fakeClock.strayLoads;
        return nullptr;
    }
    ++fakeClock.winmmLoads;
    if (!fakeClock.hasWinmm) {
        return nullptr;
    }
    // A flag, not a reference count: after two loads, one free unloads the copy and a second free
    // is a stray one.
    fakeClock.winmmLoaded = true;
    return kFakeWinmm;
}

FARPROC WINAPI fakeGetProcAddress(HMODULE module, LPCSTR name)
{
    if (!fakeClock.hasTimerFunctions) {
        return nullptr;
    }
    const bool games = module == kGamesWinmm;
    if (!games && module != kFakeWinmm) {
        return nullptr;
    }
    if (std::strcmp(name, "timeBeginPeriod") == 0) {
        return reinterpret_cast<FARPROC>(
            reinterpret_cast<void*>(games ? fakeTimeBeginPeriod<true> : fakeTimeBeginPeriod<false>));
    }
    if (std::strcmp(name, "timeEndPeriod") == 0) {
        return reinterpret_cast<FARPROC>(
            reinterpret_cast<void*>(games ? fakeTimeEndPeriod<true> : fakeTimeEndPeriod<false>));
    }
    if (std::strcmp(name, "timeGetTime") == 0) {
        return reinterpret_cast<FARPROC>(
            reinterpret_cast<void*>(games ? fakeTimeGetTime<true> : fakeTimeGetTime<false>));
    }
    return nullptr;
}

BOOL WINAPI fakeFreeLibrary(HMODULE module)
{
    // The game's copy is not the code's to free, so its handle counts as stray here even while it
    // is loaded.
    if (module != kFakeWinmm || !fakeClock.winmmLoaded) {
        ++fakeClock.strayFrees;
        return FALSE;
    }
    ++fakeClock.winmmFrees;
    fakeClock.winmmLoaded = false;
    return TRUE;
}

// Filled in by position, so the functions must stay in the order of PacingClock's fields.
const PacingClock kFakeClock = {fakeQueryPerformanceFrequency, fakeQueryPerformanceCounter, fakeGetTickCount,
                                fakeSleep,          fakeGetModuleHandle,         fakeGetSystemDirectory,
                                fakeLoadLibrary,    fakeGetProcAddress,          fakeFreeLibrary};

}  // namespace

double fakeNowMs()
{
    return static_cast<double>(fakeClock.counter) * 1000.0 / static_cast<double>(fakeClock.frequency);
}

void advanceFakeClock(double milliseconds)
{
    // Application work marks the end of a wait, so the runaway count starts over here.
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
    // WINMM counts from its own start, not the system's.
    fakeClock.timeGetTimeAtInstall = 86000000u;
    fakeClock.systemDirectory = kFakeSystemDirectory;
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
