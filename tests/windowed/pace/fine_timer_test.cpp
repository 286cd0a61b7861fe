// The 1 ms system timer a windowed session holds: taken from WINMM at a
// windowed open, given back exactly once, and never left raised. WINMM is
// the game's own copy, or the System directory's loaded by its full path
// once per load of ours and freed at our unload.
#include <string>

#include "fine_timer.h"
#include "frame_pacing.h"
#include "paced_fixture.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

const HINSTANCE kOwnModule = reinterpret_cast<HINSTANCE>(0x10000000);

struct TimerCalls {
    int winmmLoads;  // of the System directory's copy, found or not
    int periodBegins;
    int periodEnds;
    int winmmFrees;
    int periodsHeld;
};

struct TimerCase {
    const char* what;
    void (*script)();  // what WINMM is like
    void (*run)();
    TimerCalls expected;
};

class FineTimerTest : public PacedTest {
protected:
    static void session()
    {
        openWindowed(320, 200);
        grSstWinClose();
    }

    static void unload() { DllMain(kOwnModule, DLL_PROCESS_DETACH, nullptr); }

    static void processExit() { DllMain(kOwnModule, DLL_PROCESS_DETACH, reinterpret_cast<LPVOID>(1)); }
};

TEST_F(FineTimerTest, HeldForTheWindowedSessionFromAWinmmLoadedOncePerLoad)
{
    const TimerCase cases[] = {
        {"windowed open", [] {}, [] { openWindowed(320, 200); }, {1, 1, 0, 0, 1}},
        // WINMM stays for the next session.
        {"windowed open and close", [] {}, session, {1, 1, 1, 0, 0}},
        {"closed twice", [] {}, [] { session(); grSstWinClose(); }, {1, 1, 1, 0, 0}},
        {"three sessions", [] {}, [] { session(); session(); session(); }, {1, 3, 3, 0, 0}},
        {"reopened without a close", [] {}, [] { openWindowed(320, 200); openWindowed(320, 200); }, {1, 2, 1, 0, 1}},
        {"reopened without a close, then closed", [] {},
         [] { openWindowed(320, 200); openWindowed(320, 200); grSstWinClose(); }, {1, 2, 2, 0, 0}},
        {"full-screen open after a windowed one", [] {},
         [] { openWindowed(320, 200); open(nullptr); }, {1, 1, 1, 0, 0}},
        // The open stays full screen when the window's picture cannot be made.
        {"windowed reopen whose picture cannot be made", [] {},
         [] { openWindowed(320, 200); fake.dibFails = true; openWindowed(320, 200); }, {1, 1, 1, 0, 0}},
        {"full-screen open and close", [] {}, [] { open(nullptr); grSstWinClose(); }, {0, 0, 0, 0, 0}},
        {"unload without a close", [] {}, [] { openWindowed(320, 200); unload(); }, {1, 1, 1, 1, 0}},
        {"sessions, then unload", [] {}, [] { session(); session(); unload(); }, {1, 2, 2, 1, 0}},
        {"unload with no windowed session", [] {}, [] { open(nullptr); unload(); }, {0, 0, 0, 0, 0}},
        // The process is ending: the system takes the timer and WINMM back itself.
        {"process exit", [] {}, [] { openWindowed(320, 200); processExit(); }, {1, 1, 0, 0, 1}},
        {"process exit after a session", [] {}, [] { session(); processExit(); }, {1, 1, 1, 0, 0}},
        // Looked for once per load of ours, found or not.
        {"WINMM missing", [] { fakeClock.hasWinmm = false; }, [] { session(); session(); unload(); },
         {1, 0, 0, 0, 0}},
        {"no System directory", [] { fakeClock.systemDirectory = nullptr; }, [] { session(); unload(); },
         {0, 0, 0, 0, 0}},
        {"timer functions missing", [] { fakeClock.hasTimerFunctions = false; },
         [] { session(); session(); unload(); }, {1, 0, 0, 1, 0}},
        {"timeBeginPeriod refuses", [] { fakeClock.beginPeriodResult = 97; },
         [] { session(); session(); unload(); }, {1, 2, 0, 1, 0}},
        // No reference is taken on the game's copy, so none is given back.
        {"the game's own WINMM", [] { fakeClock.gameHasWinmm = true; }, [] { session(); session(); unload(); },
         {0, 2, 2, 0, 0}},
        {"the game's own WINMM, unload without a close", [] { fakeClock.gameHasWinmm = true; },
         [] { openWindowed(320, 200); unload(); }, {0, 1, 1, 0, 0}},
        // Once the game has freed its copy nothing of it is called; the next
        // session loads the System directory's.
        {"the game frees its WINMM during a session", [] { fakeClock.gameHasWinmm = true; },
         [] {
             openWindowed(320, 200);
             fakeClock.gameHasWinmm = false;
             grSstWinClose();
             session();
             unload();
         },
         {1, 2, 1, 1, 1}},
        // Without a performance counter WINMM's timeGetTime is read at every
        // swap: from the System directory's copy, which only our unload
        // frees, even beside the game's; the timer from the same copy.
        {"no counter, the game's own WINMM", [] {
             fakeClock.hasCounter = false;
             fakeClock.gameHasWinmm = true;
         },
         [] { session(); session(); unload(); }, {1, 2, 2, 1, 0}},
        {"no counter, the game frees its WINMM during a session", [] {
             fakeClock.hasCounter = false;
             fakeClock.gameHasWinmm = true;
         },
         [] {
             openWindowed(320, 200);
             grBufferSwap(1);
             fakeClock.gameHasWinmm = false;
             grBufferSwap(1);
             grBufferSwap(1);
             grSstWinClose();
             unload();
         },
         {1, 1, 1, 1, 0}},
        {"no counter, WINMM missing", [] {
             fakeClock.hasCounter = false;
             fakeClock.hasWinmm = false;
         },
         [] { session(); session(); unload(); }, {1, 0, 0, 0, 0}},
    };
    for (const TimerCase& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        sample.script();

        sample.run();

        EXPECT_EQ(fakeClock.winmmLoads, sample.expected.winmmLoads);
        EXPECT_EQ(fakeClock.periodBegins, sample.expected.periodBegins);
        EXPECT_EQ(fakeClock.periodEnds, sample.expected.periodEnds);
        EXPECT_EQ(fakeClock.winmmFrees, sample.expected.winmmFrees);
        EXPECT_EQ(fakeClock.periodsHeld, sample.expected.periodsHeld);
        EXPECT_EQ(fakeClock.strayLoads, 0) << "loaded by a path other than the System directory's WINMM";
        EXPECT_EQ(fakeClock.strayFrees, 0);
        EXPECT_EQ(fakeClock.callsIntoFreedWinmm, 0);
        EXPECT_EQ(fakeClock.otherPeriods, 0) << "asked for a period other than 1 ms";
    }
}

// A System directory name that does not fit the path buffer with the file
// name comes back cut short, and would then name some other folder: the
// load is then the full path or nothing.
TEST_F(FineTimerTest, SystemDirectoryNameTooLongForThePathIsNotCutShort)
{
    for (std::size_t length : {3u, 100u, 248u, 249u, 250u, 251u, 258u, 259u, 260u, 261u, 300u, 600u}) {
        SCOPED_TRACE(length);
        startAfresh();
        const std::string directory = "C:\\" + std::string(length - 3, 'd');
        fakeClock.systemDirectory = directory.c_str();
        // A path of MAX_PATH characters or more no ANSI call takes.
        const bool fits = (directory + "\\winmm.dll").size() < MAX_PATH;

        session();

        EXPECT_EQ(fakeClock.strayLoads, 0) << "loaded from a path cut short";
        EXPECT_EQ(fakeClock.winmmLoads, fits ? 1 : 0);
        EXPECT_EQ(fakeClock.periodBegins, fits ? 1 : 0);
        EXPECT_EQ(fakeClock.periodsHeld, 0);
        unload();
        EXPECT_EQ(fakeClock.winmmFrees, fakeClock.winmmLoads);
    }
}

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
            expectReturnedAt(swap(1), first + frame * 1000.0 / 60);
        }
    }
}

}  // namespace
