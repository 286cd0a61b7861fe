// Windowed swaps in a real window keep the refresh rate's pace, for a game
// that keeps the x87 at 24-bit precision, as Glide itself asks, a hundred
// hours into the session as our DLL's performance counter sees it; and a
// swap at interval 0 never waits.
//
// The pace is judged by what the DLL decided, seen through its own imports:
// the counter readings it let each frame go at, and the sleeps it asked for.
// Those hold on a machine of any speed, where the times a caller sees also
// carry every read and blit, and so does the one check made on the caller's
// clock: the whole run takes no less than its periods. How close to the rate
// a machine comes is bench/pace's figure.

#include <gtest/gtest.h>

#include <vector>

#include "glide_under_test.h"
#include "import_redirect.h"
#include "test_window.h"
#include "x87_control_word.h"

namespace {

using CounterCall = BOOL(WINAPI*)(LARGE_INTEGER* counter);
using SleepCall = void(WINAPI*)(DWORD milliseconds);

CounterCall realCounter = nullptr;
SleepCall realSleep = nullptr;
LONGLONG counterAhead = 0;
// The DLL's latest counter reading, and the milliseconds of sleep it has
// asked for in the swap under way.
LONGLONG latestReading = 0;
int readings = 0;
DWORD sleptInSwap = 0;
int sleepCalls = 0;

BOOL WINAPI counterMovedAhead(LARGE_INTEGER* counter)
{
    BOOL read = realCounter(counter);
    counter->QuadPart += counterAhead;
    latestReading = counter->QuadPart;
    ++readings;
    return read;
}

void WINAPI countedSleep(DWORD milliseconds)
{
    sleptInSwap += milliseconds;
    ++sleepCalls;
    realSleep(milliseconds);
}

double millisecondsNow()
{
    LARGE_INTEGER frequency;
    LARGE_INTEGER counter;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&counter);
    return 1000.0 * static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

TEST(PacingRealWindowTest, SinglePrecisionCallerKeepsThePaceAHundredHoursIn)
{
    GlideUnderTest loaded{};
    ASSERT_EQ(loadGlideUnderTest(&loaded), "");
    loaded.controls.setLogging(0);
    HWND window = createTestWindow(100, 100, 320, 240);
    ASSERT_NE(window, nullptr);
    realCounter = reinterpret_cast<CounterCall>(redirectImport(
        loaded.ours, "kernel32.dll", "QueryPerformanceCounter", reinterpret_cast<void*>(&counterMovedAhead)));
    ASSERT_NE(realCounter, nullptr);
    realSleep = reinterpret_cast<SleepCall>(
        redirectImport(loaded.ours, "kernel32.dll", "Sleep", reinterpret_cast<void*>(&countedSleep)));
    ASSERT_NE(realSleep, nullptr);
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    ASSERT_EQ(loaded.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                                   kResolution640x480, 0, 2, 0, 2, 1),
              1u);
    counterAhead = 100LL * 3600 * frequency.QuadPart;
    const std::uint16_t testsOwnWord = x87ControlWord();
    constexpr int kSwaps = 30;
    constexpr double kPeriodMs = 1000.0 / 60;
    std::vector<LONGLONG> letGo;
    std::vector<DWORD> slept;
    double firstCall = 0.0;
    double lastReturn = 0.0;
    int wordsChanged = 0;
    for (int swap = 0; swap <= kSwaps; ++swap) {
        pumpMessages();
        const int readingsBefore = readings;
        sleptInSwap = 0;
        if (swap == 0) {
            firstCall = millisecondsNow();
        }
        setX87ControlWord(kSinglePrecisionNearest);
        loaded.glide.bufferSwap(1);
        wordsChanged += x87ControlWord() != kSinglePrecisionNearest ? 1 : 0;
        setX87ControlWord(testsOwnWord);
        lastReturn = millisecondsNow();
        // Nothing after the wait reads the counter: its last reading is
        // the time the frame was let go at.
        letGo.push_back(readings > readingsBefore ? latestReading : 0);
        slept.push_back(sleptInSwap);
    }
    loaded.glide.winClose();
    redirectImport(loaded.ours, "kernel32.dll", "Sleep", reinterpret_cast<void*>(realSleep));
    redirectImport(loaded.ours, "kernel32.dll", "QueryPerformanceCounter", reinterpret_cast<void*>(realCounter));
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    loaded.controls.setLogging(1);
    unloadGlideUnderTest(&loaded);

    EXPECT_EQ(wordsChanged, 0);
    // Periods in whole counts, as the DLL keeps them: each deadline a whole
    // number of counts from the first swap, never less than the periods.
    const LONGLONG periodCounts = frequency.QuadPart / 60;
    const LONGLONG runCounts = kSwaps * frequency.QuadPart / 60;
    for (int swap = 0; swap <= kSwaps; ++swap) {
        ASSERT_NE(letGo[swap], 0) << "swap " << swap << " read no counter";
        // No frame within half a period of the one before, a hundred hours in.
        if (swap > 0) {
            EXPECT_GE(letGo[swap] - letGo[swap - 1], periodCounts / 2) << "swap " << swap;
        }
        // The wait for one period never asks to sleep past it.
        EXPECT_LE(slept[swap], static_cast<DWORD>(kPeriodMs) + 1) << "swap " << swap;
    }
    EXPECT_GE(letGo.back() - letGo.front(), runCounts);
    EXPECT_GE(lastReturn - firstCall, kSwaps * kPeriodMs);
}

// Interval 0 returns as soon as the frame is shown: no sleep, not even a
// yield, at any swap.
TEST(PacingRealWindowTest, SwapIntervalZeroNeverWaits)
{
    GlideUnderTest loaded{};
    ASSERT_EQ(loadGlideUnderTest(&loaded), "");
    loaded.controls.setLogging(0);
    HWND window = createTestWindow(100, 100, 320, 240);
    ASSERT_NE(window, nullptr);
    realSleep = reinterpret_cast<SleepCall>(
        redirectImport(loaded.ours, "kernel32.dll", "Sleep", reinterpret_cast<void*>(&countedSleep)));
    ASSERT_NE(realSleep, nullptr);
    ASSERT_EQ(loaded.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                                   kResolution640x480, 0, 2, 0, 2, 1),
              1u);
    sleepCalls = 0;
    for (int swap = 0; swap < 30; ++swap) {
        pumpMessages();
        loaded.glide.bufferSwap(0);
    }
    const int sleptAtIntervalZero = sleepCalls;
    // The seam sees the wait of a paced swap, so its silence above counts:
    // eight periods after the last swap, which no machine's blit outlasts.
    loaded.glide.bufferSwap(8);
    const int sleptAtIntervalEight = sleepCalls - sleptAtIntervalZero;
    loaded.glide.winClose();
    redirectImport(loaded.ours, "kernel32.dll", "Sleep", reinterpret_cast<void*>(realSleep));
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    loaded.controls.setLogging(1);
    unloadGlideUnderTest(&loaded);

    EXPECT_EQ(sleptAtIntervalZero, 0);
    EXPECT_GT(sleptAtIntervalEight, 0);
}

}  // namespace
