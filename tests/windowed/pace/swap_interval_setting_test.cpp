// The player's FX_GLIDE_SWAPINTERVAL, read at each windowed open: a value of
// 0 or more replaces the application's interval of every windowed swap.
#include <vector>

#include "frame_pacing.h"
#include "paced_fixture.h"

namespace {

// Checks that the FX_GLIDE_SWAPINTERVAL environment variable overrides the interval passed to a
// windowed swap, judged by when swaps return on the fake clock. Each test sets the variable before
// openPaced, because the open is what picks it up. The first swap then fixes the start of the
// pace, and later returns are measured from it.
class SwapIntervalSettingTest : public PacedTest {
protected:
    void TearDown() override
    {
        SetEnvironmentVariableA("FX_GLIDE_SWAPINTERVAL", nullptr);
        PacedTest::TearDown();
    }
};

struct SettingCase {
    const char* value;  // null: unset
    std::uint32_t applicationsInterval;
    std::uint32_t periodsWaited;
};

// Empty, negative or partly numeric text leaves the application's interval in force, while a
// number above 8 waits 8 periods, even one too large for 32 bits.
const SettingCase kSettingCases[] = {
    {nullptr, 2, 2},
    {"", 2, 2},
    {"0", 2, 0},
    {"1", 2, 1},
    {"2", 1, 2},
    {"0003", 1, 3},
    {"9", 1, 8},
    {"99999999999", 1, 8},
    {"-1", 2, 2},
    {"abc", 2, 2},
    {"3x", 2, 2},
};

TEST_F(SwapIntervalSettingTest, ReplacesTheApplicationsIntervalOfEveryWindowedSwap)
{
    for (const SettingCase& sample : kSettingCases) {
        SCOPED_TRACE(testing::Message() << "FX_GLIDE_SWAPINTERVAL " << (sample.value ? sample.value : "unset")
                                        << ", the application's interval " << sample.applicationsInterval);
        startAfresh();
        SetEnvironmentVariableA("FX_GLIDE_SWAPINTERVAL", sample.value);
        openPaced(0);
        const double first = swap(sample.applicationsInterval);
        for (int frame = 1; frame <= 2; ++frame) {
            advanceFakeClock(2.0);
            const double called = fakeNowMs();
            const double returned = swap(sample.applicationsInterval);
            // For "2" at 60 Hz, frame 2 is due 2 * 2 * 16.67 = 66.7 ms after the first swap.
            expectReturnedAt(returned, sample.periodsWaited == 0 ? called
                                                                 : first + frame * sample.periodsWaited * 1000.0 / 60);
        }
    }
}

TEST_F(SwapIntervalSettingTest, IsReadAgainAtEachWindowedOpen)
{
    SetEnvironmentVariableA("FX_GLIDE_SWAPINTERVAL", "0");
    openPaced(0);
    SetEnvironmentVariableA("FX_GLIDE_SWAPINTERVAL", "3");
    swap(1);
    advanceFakeClock(2.0);
    const double called = fakeNowMs();
    expectReturnedAt(swap(1), called);  // still the open's 0

    // Opening again without a close takes up the 3, so the second swap returns 50 ms after the
    // first.
    openPaced(0);
    const double first = swap(1);
    expectReturnedAt(swap(1), first + 3 * 1000.0 / 60);
}

}  // namespace
