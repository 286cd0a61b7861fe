#pragma once
// Windowed swaps on the fake clock: a paced window opened at a refresh code,
// and when each swap returned against the deadlines a retrace would give.

#include <cstdint>

#include "fake_clock.h"
#include "windowed_fixture.h"

constexpr double kTimingSlackMs = 1e-3;  // the clock's own rounding
// How late a swap may return: waits are to be accurate to a millisecond.
constexpr double kAccuracyMs = 1.0;

class PacedTest : public WindowedTest {
protected:
    static void openPaced(std::uint32_t refreshCode)
    {
        scriptWindow(RECT{100, 100, 428, 327}, RECT{0, 0, 320, 200});
        ASSERT_EQ(grSstWinOpen(word(kWindow), 7, refreshCode, 2, 0, 2, 1), 1u);
    }

    // When the swap returned, on the fake clock.
    static double swap(std::uint32_t interval)
    {
        grBufferSwap(interval);
        return fakeNowMs();
    }

    static void expectReturnedAt(double returned, double expected)
    {
        EXPECT_GE(returned, expected - kTimingSlackMs) << "returned " << expected - returned << " ms early";
        EXPECT_LT(returned, expected + kAccuracyMs) << "returned " << returned - expected << " ms late";
    }
};
