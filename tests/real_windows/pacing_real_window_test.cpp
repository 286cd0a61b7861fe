// A game that keeps the x87 at 24-bit precision, as Glide itself asks, a
// hundred hours into the session as our DLL's performance counter sees it:
// windowed swaps in a real window still keep the refresh rate's pace.

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "glide_under_test.h"
#include "import_redirect.h"
#include "test_window.h"
#include "x87_control_word.h"

namespace {

using CounterCall = BOOL(WINAPI*)(LARGE_INTEGER* counter);

CounterCall realCounter = nullptr;
LONGLONG counterAhead = 0;

BOOL WINAPI counterMovedAhead(LARGE_INTEGER* counter)
{
    BOOL read = realCounter(counter);
    counter->QuadPart += counterAhead;
    return read;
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
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);

    ASSERT_EQ(loaded.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                                   kResolution640x480, 0, 2, 0, 2, 1),
              1u);
    counterAhead = 100LL * 3600 * frequency.QuadPart;
    const std::uint16_t testsOwnWord = x87ControlWord();
    constexpr int kSwaps = 30;
    constexpr double kPeriodMs = 1000.0 / 60;
    std::vector<double> returns;
    int wordsChanged = 0;
    for (int swap = 0; swap <= kSwaps; ++swap) {
        pumpMessages();
        setX87ControlWord(kSinglePrecisionNearest);
        loaded.glide.bufferSwap(1);
        wordsChanged += x87ControlWord() != kSinglePrecisionNearest ? 1 : 0;
        setX87ControlWord(testsOwnWord);
        returns.push_back(millisecondsNow());
    }
    loaded.glide.winClose();
    redirectImport(loaded.ours, "kernel32.dll", "QueryPerformanceCounter", reinterpret_cast<void*>(realCounter));
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    loaded.controls.setLogging(1);
    unloadGlideUnderTest(&loaded);

    EXPECT_EQ(wordsChanged, 0);
    std::vector<double> intervals;
    for (std::size_t i = 1; i < returns.size(); ++i) {
        intervals.push_back(returns[i] - returns[i - 1]);
    }
    // The rate over the run; a median within a millisecond; and no frame cut
    // short, whatever a busy machine does to single frames.
    EXPECT_NEAR(returns.back() - returns.front(), kSwaps * kPeriodMs, 0.02 * kSwaps * kPeriodMs);
    std::sort(intervals.begin(), intervals.end());
    EXPECT_NEAR(intervals[intervals.size() / 2], kPeriodMs, 1.0);
    EXPECT_GT(intervals.front(), kPeriodMs / 2);
}

}  // namespace
