// The 1 ms system timer a windowed session holds: taken from WINMM at a
// windowed open, given back exactly once, and never left raised.
#include "frame_pacing.h"
#include "paced_fixture.h"

// Declared by hand so that the cases can call the module's entry point directly, as the loader
// would at an unload or a process exit.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

using FineTimerTest = PacedTest;

const HINSTANCE kOwnModule = reinterpret_cast<HINSTANCE>(0x10000000);

// The order of the fields is the order of the numbers in the table below. periodsHeld is what
// remains raised at the end: two begins and one end leave 1.
struct TimerCalls {
    int winmmLoads;
    int periodBegins;
    int periodEnds;
    int winmmFrees;
    int periodsHeld;
};

// Both steps are plain function pointers, so their lambdas capture nothing and work through the
// global fakes and free or static helpers.
struct TimerCase {
    const char* what;
    void (*script)();  // what WINMM is like
    void (*run)();
    TimerCalls expected;
};

TEST_F(FineTimerTest, TakenAtAWindowedOpenAndGivenBackExactlyOnce)
{
    // A reopen without a close reads {2, 2, 1, 1, 1}: two loads and two begins, with the first
    // pair given back and the second still held. A refused timeBeginPeriod reads {1, 1, 0, 1, 0}:
    // the attempt counts as a begin, no timeEndPeriod may follow it, yet WINMM is still freed.
    // With the timer functions missing, the library is loaded and freed without any period asked
    // for.
    const TimerCase cases[] = {
        {"windowed open", [] {}, [] { openWindowed(320, 200); }, {1, 1, 0, 0, 1}},
        {"windowed open and close", [] {}, [] { openWindowed(320, 200); grSstWinClose(); }, {1, 1, 1, 1, 0}},
        {"closed twice", [] {}, [] { openWindowed(320, 200); grSstWinClose(); grSstWinClose(); }, {1, 1, 1, 1, 0}},
        {"reopened without a close", [] {}, [] { openWindowed(320, 200); openWindowed(320, 200); }, {2, 2, 1, 1, 1}},
        {"reopened without a close, then closed", [] {},
         [] { openWindowed(320, 200); openWindowed(320, 200); grSstWinClose(); }, {2, 2, 2, 2, 0}},
        {"full-screen open after a windowed one", [] {},
         [] { openWindowed(320, 200); open(nullptr); }, {1, 1, 1, 1, 0}},
        // The open stays full screen when the window's picture cannot be made.
        {"windowed reopen whose picture cannot be made", [] {},
         [] { openWindowed(320, 200); fake.dibFails = true; openWindowed(320, 200); }, {1, 1, 1, 1, 0}},
        {"full-screen open and close", [] {}, [] { open(nullptr); grSstWinClose(); },
         {0, 0, 0, 0, 0}},
        {"unload without a close", [] {},
         [] { openWindowed(320, 200); DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr); }, {1, 1, 1, 1, 0}},
        // The process is ending: the system takes the timer back itself.
        {"process exit", [] {},
         [] { openWindowed(320, 200); DllMain(kOwnModule, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)); },
         {1, 1, 0, 0, 1}},
        {"WINMM missing", [] { fakeClock.hasWinmm = false; }, [] { openWindowed(320, 200); grSstWinClose(); },
         {0, 0, 0, 0, 0}},
        {"timer functions missing", [] { fakeClock.hasTimerFunctions = false; },
         [] { openWindowed(320, 200); grSstWinClose(); }, {1, 0, 0, 1, 0}},
        {"timeBeginPeriod refuses", [] { fakeClock.beginPeriodResult = 97; },
         [] { openWindowed(320, 200); grSstWinClose(); }, {1, 1, 0, 1, 0}},
    };
    for (const TimerCase& sample : cases) {
        SCOPED_TRACE(sample.what);
        // The script must follow startAfresh(), as it changes the clock's answers for this case,
        // and must precede the run, since the open is what asks WINMM.
        startAfresh();
        sample.script();

        sample.run();

        EXPECT_EQ(fakeClock.winmmLoads, sample.expected.winmmLoads);
        EXPECT_EQ(fakeClock.periodBegins, sample.expected.periodBegins);
        EXPECT_EQ(fakeClock.periodEnds, sample.expected.periodEnds);
        EXPECT_EQ(fakeClock.winmmFrees, sample.expected.winmmFrees);
        EXPECT_EQ(fakeClock.periodsHeld, sample.expected.periodsHeld);
        EXPECT_EQ(fakeClock.strayFrees, 0);
        EXPECT_EQ(fakeClock.otherPeriods, 0) << "asked for a period other than 1 ms";
    }
}

// Losing the fine timer may not change when swaps return, whichever of the three ways it is lost.
TEST_F(FineTimerTest, WithoutTheFineTimerSwapsKeepThePace)
{
    const Arrangement cases[] = {
        {"WINMM missing", [] { fakeClock.hasWinmm = false; }},
        {"timer functions missing", [] { fakeClock.hasTimerFunctions = false; }},
        {"timeBeginPeriod refuses", [] { fakeClock.beginPeriodResult = 97; }},
    };
    for (const Arrangement& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        sample.arrange();
        openPaced(0);
        const double first = swap(1);
        for (int frame = 1; frame <= 3; ++frame) {
            advanceFakeClock(4.0);
            // Each frame spends 4 ms before its swap, well under the 16.67 ms of a 60 Hz frame, so
            // the swap has to wait. The due times are counted from the first return, 16.67, 33.33
            // and 50 ms after it, so an error that grew from frame to frame would show.
            expectReturnedAt(swap(1), first + frame * 1000.0 / 60);
        }
    }
}

}  // namespace
