// Windowed swaps paced for a hundred hours under every x87 control word a
// game leaves, and under a system timer that another program changes.
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "frame_pacing.h"
#include "paced_fixture.h"
#include "x87_control_word.h"

namespace {

using LongSessionPacingTest = PacedTest;

constexpr std::uint64_t kRateHz = 60;
constexpr std::uint64_t kHundredHoursOfPeriods = 100ull * 3600 * kRateHz;
// Less than a period, so no frame is late.
constexpr double kWorkMs = 4.0;

const std::uint16_t kControlWords[] = {kSinglePrecisionNearest, kSinglePrecisionChop, kDoublePrecisionNearest,
                                       kExtendedPrecisionNearest};

TEST_F(LongSessionPacingTest, HundredHoursKeepEveryDeadlineWholePeriodsFromTheStartUnderEveryControlWord)
{
    struct Clock {
        const char* what;
        LONGLONG frequency;  // of the performance counter; 0: there is none
    };
    const Clock clocks[] = {
        // The 8254 timer's rate, the ACPI timer's and the one of later Windows.
        {"the 8254's counter", 1193182},
        {"the ACPI timer's counter", 3579545},
        {"a 10 MHz counter", 10000000},
        // Without a counter, WINMM's milliseconds, which wrap an hour in.
        {"no counter: WINMM's milliseconds", 0},
    };
    for (const Clock& clock : clocks) {
        SCOPED_TRACE(clock.what);
        startAfresh();
        const bool counter = clock.frequency != 0;
        fakeClock.hasCounter = counter;
        const std::uint64_t countsPerSecond = counter ? static_cast<std::uint64_t>(clock.frequency) : 1000;
        if (counter) {
            fakeClock.frequency = clock.frequency;
            // Near 2^40: a float that holds the counter loses whole milliseconds.
            fakeClock.counter = (1LL << 40) - 987654321;
        } else {
            fakeClock.timeGetTimeAtInstall = 0xffffffffu - 3600000;
        }
        // The clock's reading now, in the pace's counts, carried past a wrap.
        auto reading = [counter] {
            if (counter) {
                return static_cast<std::uint64_t>(fakeClock.counter);
            }
            const auto sinceInstall = static_cast<std::uint64_t>(fakeClock.counter - fakeClock.counterAtInstall);
            const auto frequency = static_cast<std::uint64_t>(fakeClock.frequency);
            return fakeClock.timeGetTimeAtInstall + sinceInstall * 1000 / frequency;
        };
        // A coarse spin keeps a hundred hours cheap; the deadlines are read exactly.
        fakeClock.yieldUs = 500;
        openPaced(0);
        const std::uint16_t testsOwnWord = x87ControlWord();
        paceWindowedSwap(1);
        const std::uint64_t start = framePaceDeadline();
        // The first swap's deadline is its call, on the clock the pace keeps.
        EXPECT_EQ(start, reading());
        const double startMs = fakeNowMs();

        std::uint64_t periods = 0;
        long frames = 0;
        long faults = 0;
        std::string firstFault;
        while (periods < kHundredHoursOfPeriods) {
            // Mostly long intervals, to cover the hours in few swaps.
            const std::uint32_t interval = frames % 8 == 0 ? 1 : kLongestSwapInterval;
            const std::uint16_t callersWord = kControlWords[frames % 4];
            advanceFakeClock(kWorkMs);
            setX87ControlWord(callersWord);
            paceWindowedSwap(interval);
            const std::uint16_t wordAfter = x87ControlWord();
            setX87ControlWord(testsOwnWord);
            ++frames;
            periods += interval;

            // The exact deadline, periods x counts a second / rate, to within a count.
            const std::uint64_t exact = start + periods * countsPerSecond / kRateHz;
            const auto off = static_cast<std::int64_t>(framePaceDeadline() - exact);
            const bool returnedEarly = reading() < framePaceDeadline();
            if (wordAfter != callersWord || off < -1 || off > 1 || returnedEarly) {
                if (faults++ == 0) {
                    std::ostringstream fault;
                    fault << "frame " << frames << " (" << periods << " periods): deadline " << off
                          << " counts off, control word 0x" << std::hex << callersWord << " came back 0x" << wordAfter
                          << (returnedEarly ? ", returned before the deadline" : "");
                    firstFault = fault.str();
                }
            }
        }

        EXPECT_EQ(faults, 0) << firstFault;
        // Less a millisecond clock's step, by which the first deadline may come before its call.
        EXPECT_GE(fakeNowMs() - startMs, 100 * 3600e3 - (counter ? 0.0 : 1.0));
    }
}

TEST_F(LongSessionPacingTest, SleepGranularityChangedByAnotherProgramIsAbsorbedWithinThreeFrames)
{
    // Our own timer request fails, so another program's setting is what counts.
    fakeClock.beginPeriodResult = 97;
    const double period = 1000.0 / kRateHz;
    struct Phase {
        long sleepQuantumUs;
        int frames;
    };
    const Phase phases[] = {{1000, 200}, {kNtSleepQuantumUs, 200}, {1000, 200}};
    fakeClock.sleepQuantumUs = phases[0].sleepQuantumUs;
    openPaced(0);
    double previous = swap(1);
    // How much of its wait each of the last phase's final frames spun.
    constexpr int kSettledFrames = 20;
    long long spunUs[kSettledFrames] = {};

    for (const Phase& phase : phases) {
        SCOPED_TRACE(testing::Message() << "sleeps of " << phase.sleepQuantumUs << " us");
        fakeClock.sleepQuantumUs = phase.sleepQuantumUs;
        int counted = 0;
        int within = 0;
        int short_ = 0;
        for (int frame = 0; frame < phase.frames; ++frame) {
            advanceFakeClock(kWorkMs);
            const long long yieldedBefore = fakeClock.yieldedUs;
            const double returned = swap(1);
            const double interval = returned - previous;
            previous = returned;
            short_ += interval < period / 2 ? 1 : 0;
            if (frame >= 3) {
                ++counted;
                within += std::fabs(interval - period) <= 1.0 ? 1 : 0;
            }
            if (frame >= phase.frames - kSettledFrames) {
                spunUs[frame - (phase.frames - kSettledFrames)] = fakeClock.yieldedUs - yieldedBefore;
            }
        }
        EXPECT_GE(within, 0.95 * counted) << within << " of " << counted << " intervals within 1 ms";
        EXPECT_EQ(short_, 0) << "catch-up frames shorter than half a period";
    }
    // Back on 1 ms sleeps, the waits sleep again rather than spin: the
    // margin learnt from the 15.6 ms sleeps is forgotten.
    for (long long spun : spunUs) {
        EXPECT_LT(spun, 2500);
    }
}

}  // namespace
