// Windowed swaps on the fake clock: when each swap returns, against the
// deadlines a board's retrace at the opened rate would give.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "frame_pacing.h"
#include "paced_fixture.h"

namespace {

using FramePacingTest = PacedTest;

struct RefreshCode {
    std::uint32_t code;
    double hertz;
};

// Every code's rate is checked through the pace it gives (the deadlines below).
const RefreshCode kRefreshCodes[] = {
    {0, 60}, {1, 70}, {2, 72}, {3, 75}, {4, 80}, {5, 90}, {6, 100}, {7, 85}, {8, 120},
    // Anything else counts as 60 Hz.
    {9, 60}, {0xff, 60}, {0xffffffff, 60},
};

TEST_F(FramePacingTest, DeadlinesAdvanceByTheIntervalInRefreshPeriods)
{
    // Less than a period at every rate, so no frame is late.
    constexpr double kWorkMs = 4.0;
    for (const RefreshCode& rate : kRefreshCodes) {
        for (std::uint32_t interval : {0u, 1u, 2u, 3u}) {
            SCOPED_TRACE(testing::Message() << "refresh code " << rate.code << ", interval " << interval);
            startAfresh();
            openPaced(rate.code);
            const double period = 1000.0 / rate.hertz;

            // The first swap after the open does not wait and sets the first deadline.
            double called = fakeNowMs();
            const double first = swap(interval);
            EXPECT_DOUBLE_EQ(first, called);
            for (int frame = 1; frame <= 4; ++frame) {
                advanceFakeClock(kWorkMs);
                called = fakeNowMs();
                const double returned = swap(interval);
                // Interval 0 never waits; the others keep to the deadlines
                // whatever the frame's own work took.
                expectReturnedAt(returned, interval == 0 ? called : first + frame * interval * period);
            }
        }
    }
}

TEST_F(FramePacingTest, EveryCounterRateKeepsTheRate)
{
    // Down to the 8254's rate, and past 4 GHz, where the counter's counts
    // no longer fit the 32-bit rate the divisions take.
    for (LONGLONG frequency : {1193182LL, 3579545LL, 2992000000LL, 0x123456789LL, 1LL << 36}) {
        SCOPED_TRACE(testing::Message() << frequency << " counts a second");
        startAfresh();
        fakeClock.frequency = frequency;
        openPaced(0);
        const double first = swap(1);
        for (int frame = 1; frame <= 60; ++frame) {
            advanceFakeClock(4.0);
            const double returned = swap(1);
            if (frame % 20 == 0) {
                expectReturnedAt(returned, first + frame * 1000.0 / 60);
            }
        }
    }
}

TEST_F(FramePacingTest, IntervalAboveEightCountsAsEight)
{
    for (std::uint32_t interval : {8u, 9u, 0x80000001u, 0xffffffffu}) {
        SCOPED_TRACE(testing::Message() << "interval " << interval);
        startAfresh();
        openPaced(0);
        const double first = swap(1);
        expectReturnedAt(swap(interval), first + 8 * 1000.0 / 60);
    }
}

TEST_F(FramePacingTest, LateFrameDoesNotWaitAndThePaceRestartsFromItsCall)
{
    openPaced(0);
    swap(1);
    advanceFakeClock(25.0);  // past the deadline at 60 Hz
    const int sleepsBefore = fakeClock.sleeps;
    const int yieldsBefore = fakeClock.yields;
    const double called = fakeNowMs();

    EXPECT_DOUBLE_EQ(swap(1), called);
    EXPECT_EQ(fakeClock.sleeps, sleepsBefore);
    EXPECT_EQ(fakeClock.yields, yieldsBefore);
    // No catching up: the next frame gets a whole period from the late one.
    advanceFakeClock(2.0);
    expectReturnedAt(swap(1), called + 1000.0 / 60);
    expectReturnedAt(swap(1), called + 2 * 1000.0 / 60);
}

TEST_F(FramePacingTest, OwnLateWakeKeepsTheDeadlines)
{
    const double period = 1000.0 / 60;
    // What comes of the frame after the late one.
    enum class Next {
        OnTheDeadline,
        HalfAPeriodAfterTheLateOne,  // its deadline would come sooner
        // Handed in after its deadline, it starts the pace again from its
        // call; shown at once, or half a period after the late one.
        LateAndHeldHalfAPeriod,
        LateAndShownAtOnce,
    };
    struct Case {
        long lateUs;  // how much later than asked the wait's sleep wakes
        double workMs;  // the game's work on the frame after it
        Next next;
    };
    const Case cases[] = {
        {5000, 4.0, Next::OnTheDeadline},
        {12000, 4.0, Next::HalfAPeriodAfterTheLateOne},
        {12000, 7.0, Next::LateAndHeldHalfAPeriod},
        {12000, 9.0, Next::LateAndShownAtOnce},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(testing::Message() << "woken " << sample.lateUs << " us late, then " << sample.workMs
                                        << " ms of work");
        startAfresh();
        openPaced(0);
        const double first = swap(1);
        advanceFakeClock(4.0);
        fakeClock.nextSleepLateUs = sample.lateUs;
        const double late = swap(1);
        ASSERT_GT(late, first + period + kAccuracyMs) << "the wait did not wake late";

        advanceFakeClock(sample.workMs);
        const double called = fakeNowMs();
        const double second = swap(1);
        // From then on every frame keeps to the deadlines, whole periods
        // from the pace's start (the late wake cost no time for good), or
        // from the call of a frame the game handed in late.
        double start = first;
        switch (sample.next) {
        case Next::OnTheDeadline:
            expectReturnedAt(second, first + 2 * period);
            break;
        case Next::HalfAPeriodAfterTheLateOne:
            expectReturnedAt(second, late + period / 2);
            break;
        case Next::LateAndHeldHalfAPeriod:
            ASSERT_GT(called, first + 2 * period);
            expectReturnedAt(second, late + period / 2);
            start = called - 2 * period;
            break;
        case Next::LateAndShownAtOnce:
            ASSERT_GT(called, late + period / 2);
            EXPECT_DOUBLE_EQ(second, called);
            start = called - 2 * period;
            break;
        }
        for (int frame = 3; frame <= 10; ++frame) {
            advanceFakeClock(4.0);
            expectReturnedAt(swap(1), start + frame * period);
        }
    }
}

TEST_F(FramePacingTest, ClockSteppedBackIsNotWaitedFor)
{
    const double period = 1000.0 / 60;
    struct Case {
        const char* what;
        bool duringTheWait;  // else between two swaps
    };
    const Case cases[] = {{"between two swaps", false}, {"during the wait's sleep", true}};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        openPaced(0);
        swap(1);
        advanceFakeClock(4.0);
        swap(1);
        advanceFakeClock(4.0);
        if (sample.duringTheWait) {
            fakeClock.nextSleepLateUs = -1000000;
            swap(1);
            advanceFakeClock(4.0);
        } else {
            fakeClock.counter -= fakeClock.frequency;
        }

        // No second-long wait for the old deadline, and no frames unpaced
        // while the clock catches up with it: the pace starts again.
        const double called = fakeNowMs();
        EXPECT_DOUBLE_EQ(swap(1), called);
        advanceFakeClock(4.0);
        expectReturnedAt(swap(1), called + period);
    }
}

TEST_F(FramePacingTest, OneBadSleepLeavesTheWaitsSleeping)
{
    const double period = 1000.0 / 60;
    struct Case {
        const char* what;
        long lateUs;  // how much later than asked the one bad sleep ends
    };
    const Case cases[] = {
        {"the clock went back 30 ms during it", -30000},
        {"the thread was held off the processor for 100 ms", 100000},
        {"the clock leapt 2 s ahead during it", 2000000},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        openPaced(0);  // with the 1 ms timer
        swap(1);
        for (int frame = 0; frame < 3; ++frame) {
            advanceFakeClock(4.0);
            swap(1);
        }
        advanceFakeClock(4.0);
        fakeClock.nextSleepLateUs = sample.lateUs;
        swap(1);
        advanceFakeClock(4.0);
        const double called = fakeNowMs();
        swap(1);

        // The waits after it sleep for all but a sleep's overshoot and keep
        // the pace: the bad sleep taught the margin nothing.
        for (int frame = 1; frame <= 10; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame << " after it");
            advanceFakeClock(4.0);
            const int sleepsBefore = fakeClock.sleeps;
            const long long yieldedBefore = fakeClock.yieldedUs;
            expectReturnedAt(swap(1), called + frame * period);
            EXPECT_GT(fakeClock.sleeps, sleepsBefore);
            EXPECT_LT((fakeClock.yieldedUs - yieldedBefore) / 1000.0, 3.0);
        }
    }
}

TEST_F(FramePacingTest, FirstSwapAfterTheOpenTakesItsCallAsItsDeadline)
{
    const double opening = fakeNowMs();
    openPaced(0);
    // The open costs no time: it measures nothing by sleeping.
    EXPECT_EQ(fakeClock.sleeps + fakeClock.yields, 0);
    EXPECT_DOUBLE_EQ(fakeNowMs(), opening);
    advanceFakeClock(10.0);  // the game loads its world after the open
    const double called = fakeNowMs();

    EXPECT_DOUBLE_EQ(swap(3), called);
    expectReturnedAt(swap(1), called + 1000.0 / 60);
}

TEST_F(FramePacingTest, ReopenStartsAFreshPaceAtTheNewRate)
{
    const Arrangement cases[] = {
        {"closed, then opened again", [] { grSstWinClose(); }},
        {"opened again without a close", [] {}},
    };
    for (const Arrangement& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        openPaced(0);
        swap(1);
        swap(1);
        sample.arrange();
        openPaced(8);  // 120 Hz

        // The old pace would hold this one until eight 60 Hz periods had passed.
        const double called = fakeNowMs();
        EXPECT_DOUBLE_EQ(swap(8), called);
        expectReturnedAt(swap(1), called + 1000.0 / 120);
    }
}

// In full screen every swap is the board's own: handed to the runtime with
// the application's interval, which the runtime waits out itself, and
// nothing else of ours is called.
TEST_F(FramePacingTest, FullScreenSwapIsTheBoardsOwnAndNeverWaits)
{
    const struct {
        const char* what;
        void (*arrange)();
        const char* swapIntervalSetting;  // null: unset
    } cases[] = {
        {"full screen", [] { open(nullptr); }, nullptr},
        {"full screen with an earlier surface still held", [] {
             openWindowed(320, 200);
             open(nullptr);
         }, nullptr},
        {"full screen after a paced window", [] {
             scriptWindow(RECT{100, 100, 428, 327}, RECT{0, 0, 320, 200});
             grSstWinOpen(word(kWindow), 7, 8, 2, 0, 2, 1);
             grBufferSwap(1);
             grBufferSwap(1);
             open(nullptr);
         }, nullptr},
        // The runtime reads the player's setting itself in full screen.
        {"full screen with the player's interval set", [] { open(nullptr); }, "0"},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        SetEnvironmentVariableA("FX_GLIDE_SWAPINTERVAL", sample.swapIntervalSetting);
        arrangeAfresh(sample.arrange);
        const double called = fakeNowMs();
        const int sleepsBefore = fakeClock.sleeps;
        const int yieldsBefore = fakeClock.yields;

        for (std::uint32_t interval : {1u, 2u, 1u}) {
            EXPECT_DOUBLE_EQ(swap(interval), called);
        }

        EXPECT_EQ(fakeClock.sleeps, sleepsBefore);
        EXPECT_EQ(fakeClock.yields, yieldsBefore);
        EXPECT_EQ(callNames(), (std::vector<std::string>(3, "grBufferSwap")));
        std::vector<std::uintptr_t> handedOn;
        for (const FakeCall& call : callsNamed("grBufferSwap")) {
            handedOn.push_back(call.arguments.at(0));
        }
        EXPECT_EQ(handedOn, (std::vector<std::uintptr_t>{1, 2, 1}));
        SetEnvironmentVariableA("FX_GLIDE_SWAPINTERVAL", nullptr);
    }
}

TEST_F(FramePacingTest, WaitsSleepAllButTheLastStretchASleepCouldOvershoot)
{
    struct Case {
        const char* what;
        bool fineTimerGranted;  // else NT's 15.6 ms sleeps
        std::uint32_t interval;
    };
    const Case cases[] = {
        {"1 ms sleeps, one period", true, 1},
        {"1 ms sleeps, three periods", true, 3},
        {"NT's 15.6 ms sleeps, three periods", false, 3},
        {"NT's 15.6 ms sleeps, eight periods", false, 8},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fakeClock.beginPeriodResult = sample.fineTimerGranted ? 0 : 97;
        const double sleepQuantumMs = sample.fineTimerGranted ? 1.0 : kNtSleepQuantumUs / 1000.0;
        openPaced(0);
        const double first = swap(1);
        const long long yieldedBefore = fakeClock.yieldedUs;

        expectReturnedAt(swap(sample.interval), first + sample.interval * 1000.0 / 60);

        // Spinning only once the rest is within a sleep's overshoot (the
        // granularity and a margin) of the deadline.
        EXPECT_LT((fakeClock.yieldedUs - yieldedBefore) / 1000.0, sleepQuantumMs + 2.0 + kAccuracyMs);
    }
}

// Without a performance counter, WINMM's timeGetTime is the clock: 1 ms fine
// with the 1 ms timer held, so the waits keep to the deadlines and sleep, as
// they do on the counter. The System directory's WINMM is read, even beside
// the game's own copy.
TEST_F(FramePacingTest, WithoutAPerformanceCounterWinmmsClockKeepsThePaceWithWaitsThatSleep)
{
    struct Case {
        const char* what;
        std::uint32_t refreshCode;
        double hertz;
        bool gameHasWinmm;
    };
    const Case cases[] = {
        {"60 Hz", 0, 60, false},
        {"85 Hz", 7, 85, false},
        {"85 Hz, the game's own WINMM loaded", 7, 85, true},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fakeClock.hasCounter = false;
        fakeClock.gameHasWinmm = sample.gameHasWinmm;
        // WINMM's milliseconds wrap a second into the run.
        fakeClock.timeGetTimeAtInstall = 0xffffffffu - 1000;
        const double period = 1000.0 / sample.hertz;
        openPaced(sample.refreshCode);
        const double first = swap(1);
        int sleptlessWaits = 0;
        long long longestSpinUs = 0;
        for (int frame = 1; frame <= 120; ++frame) {
            SCOPED_TRACE(testing::Message() << "frame " << frame);
            advanceFakeClock(2.0);
            const int sleepsBefore = fakeClock.sleeps;
            const long long yieldedBefore = fakeClock.yieldedUs;
            // Within a millisecond of the due time, either way: the clock's
            // own millisecond puts the first deadline up to one earlier.
            EXPECT_NEAR(swap(1), first + frame * period, kAccuracyMs);
            sleptlessWaits += fakeClock.sleeps > sleepsBefore ? 0 : 1;
            longestSpinUs = std::max(longestSpinUs, fakeClock.yieldedUs - yieldedBefore);
        }
        EXPECT_EQ(sleptlessWaits, 0);
        // Spinning only for what a 1 ms sleep read on a 1 ms clock may overshoot.
        EXPECT_LT(longestSpinUs, 3000);
        EXPECT_GT(fakeClock.winmmReadings, 0);
        EXPECT_EQ(fakeClock.callsIntoFreedWinmm, 0);
    }
}

// Where the clock steps by NT's default tick (the tick count where WINMM is
// missing; timeGetTime while the 1 ms timer is refused), each frame is as
// accurate as a step and, at 60 Hz, whose period is longer than a step, the
// rate holds over the run. WINMM's clock is the
// one read wherever WINMM has it, timer or no timer.
TEST_F(FramePacingTest, WithoutAPerformanceCounterACoarseClockKeepsTheRate)
{
    struct Case {
        const char* what;
        void (*arrange)();
        bool winmmsClock;
    };
    const Case cases[] = {
        {"WINMM missing: the tick count", [] {
             fakeClock.hasWinmm = false;
             fakeClock.tickCountAtInstall = 0xffffffffu - 1000;
         }, false},
        {"WINMM without its timer functions: the tick count", [] {
             fakeClock.hasTimerFunctions = false;
             fakeClock.tickCountAtInstall = 0xffffffffu - 1000;
         }, false},
        {"the 1 ms timer refused: timeGetTime on NT's tick", [] {
             fakeClock.beginPeriodResult = 97;
             fakeClock.timeGetTimeAtInstall = 0xffffffffu - 1000;
         }, true},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fakeClock.hasCounter = false;
        const double tickStepMs = fakeClock.tickStepUs / 1000.0;
        // The clock wraps a second into the run.
        sample.arrange();
        openPaced(0);
        const double first = swap(1);
        std::vector<double> returns;
        for (int frame = 1; frame <= 120; ++frame) {
            advanceFakeClock(2.0);
            returns.push_back(swap(1));
        }

        double previous = first;
        for (double returned : returns) {
            EXPECT_GT(returned - previous, 1000.0 / 60 - tickStepMs - kTimingSlackMs);
            EXPECT_LT(returned - previous, 1000.0 / 60 + tickStepMs + kTimingSlackMs);
            previous = returned;
        }
        EXPECT_NEAR(returns.back() - first, 120 * 1000.0 / 60, tickStepMs + 1.0);
        EXPECT_EQ(fakeClock.winmmReadings > 0, sample.winmmsClock);
    }
}

}  // namespace
