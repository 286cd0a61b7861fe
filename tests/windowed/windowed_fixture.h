#pragma once
// Every windowed unit test runs against the fakes, starting from the window
// state the module has at load.

#include <gtest/gtest.h>

#include "buffer_swap.h"
#include "fake_world.h"
#include "fine_timer.h"
#include "frame_pacing.h"
#include "held_frame.h"
#include "held_frame_repaint.h"
#include "observed_entries.h"
#include "open_and_close.h"
#include "window_gamma.h"
#include "window_chain.h"
#include "window_state.h"

const HWND kWindow = reinterpret_cast<HWND>(0x5000);

// A case in a table: what it shows, and the calls that bring the module to it.
struct Arrangement {
    const char* what;
    void (*arrange)();
};

class WindowedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        installFakes();
        // As the process attach makes them; again after a test's unload.
        makeSurfaceGuard();
        makeProcedureLinkGuard();
        windowState = kWindowStateAtLoad;
        windowGamma = WindowGamma{};
        windowChain = WindowChain{};
    }

    void TearDown() override
    {
        makeSurfaceGuard();
        makeProcedureLinkGuard();
        unchainWindowProcedure();
        destroySurface();
        // The 1 ms timer goes back to the fake WINMM that granted it, and the
        // WINMM loaded is freed, so the next test starts as a fresh load does.
        endFramePace();
        releaseFineTimer();
        windowState = kWindowStateAtLoad;
        windowChain = WindowChain{};
        removeFakes();
    }

    // Each case in a table starts where a test of its own would.
    void startAfresh()
    {
        TearDown();
        SetUp();
    }

    // Starts afresh, runs the arrangement and forgets the calls it made, so
    // the log holds only what the call under test does.
    void arrangeAfresh(void (*arrange)())
    {
        startAfresh();
        arrange();
        fake.calls.clear();
    }

    // A live window with the given outer and client rectangles.
    static void scriptWindow(RECT outer, RECT client)
    {
        fake.liveWindows.push_back(kWindow);
        fake.windowRect = outer;
        fake.clientRect = client;
    }

    // The application's query, answered by the fake runtime with these words.
    static void queryBoard(const std::vector<std::uint32_t>& words, std::uint32_t result = 1)
    {
        fake.queryResult = result;
        fake.queryWords = words;
        fake.queryWords.resize(kQueryWords);
        std::uint32_t configuration[kQueryWords] = {};
        EXPECT_EQ(grSstQueryHardware(configuration), result);
    }

    static std::uint32_t open(HWND window, std::uint32_t origin = 0)
    {
        return grSstWinOpen(word(window), 7, 0, 2, origin, 2, 1);
    }

    // Opens in a window away from the desktop origin with this client size.
    static std::uint32_t openWindowed(LONG clientWidth, LONG clientHeight, std::uint32_t origin = 0)
    {
        scriptWindow(RECT{100, 100, 108 + clientWidth, 127 + clientHeight}, RECT{0, 0, clientWidth, clientHeight});
        return open(kWindow, origin);
    }
};
