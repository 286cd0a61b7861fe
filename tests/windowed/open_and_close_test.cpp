#include <algorithm>
#include <string>
#include <vector>

#include "windowed_fixture.h"

namespace {

using OpenAndCloseTest = WindowedTest;
using Names = std::vector<std::string>;
using Words = std::vector<std::uintptr_t>;

bool surfaceWasMade()
{
    return countCalls("CreateCompatibleDC") > 0;
}

struct DecisionCase {
    RECT outer;
    bool windowed;
};

// Against a 640 x 480 board.
const DecisionCase kDecisionCases[] = {
    {{0, 0, 640, 480}, false},
    {{0, 0, 646, 505}, true},
    {{100, 100, 740, 580}, true},
    {{0, 0, 640, 479}, true},
    {{1, 0, 641, 480}, true},
    {{0, 1, 640, 481}, true},
};

TEST_F(OpenAndCloseTest, OnlyAWindowCoveringTheBoardScreenFromTheOriginIsFullScreen)
{
    for (const DecisionCase& sample : kDecisionCases) {
        const RECT& r = sample.outer;
        SCOPED_TRACE(testing::Message() << "outer " << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        startAfresh();
        scriptWindow(r, RECT{0, 0, 320, 200});

        EXPECT_EQ(open(kWindow), 1u);

        EXPECT_EQ(windowState.windowed, sample.windowed);
        EXPECT_EQ(windowState.readOffsetY, 0);
        EXPECT_EQ(windowState.screenWidth, 640);
        EXPECT_EQ(windowState.screenHeight, 480);
        if (sample.windowed) {
            EXPECT_EQ(windowState.frameWidth, 320);
            EXPECT_EQ(windowState.frameHeight, 200);
            ASSERT_NE(windowState.surface, nullptr);
            EXPECT_EQ(windowState.surface->window(), kWindow);
            EXPECT_EQ(windowState.surface->rectangle().right, 320);
            EXPECT_EQ(windowState.surface->rectangle().bottom, 200);
        } else {
            EXPECT_EQ(windowState.frameWidth, 640);
            EXPECT_EQ(windowState.frameHeight, 480);
            EXPECT_EQ(windowState.surface, nullptr);
            EXPECT_EQ(countCalls("GetClientRect"), 0);
            EXPECT_EQ(countCalls("grSstControl"), 0);
            EXPECT_EQ(countCalls("grRenderBuffer"), 0);
            EXPECT_FALSE(surfaceWasMade());
        }
    }
}

TEST_F(OpenAndCloseTest, NoWindowOrADeadOneOpensFullScreen)
{
    struct Case {
        const char* what;
        HWND handle;
        int isWindowCalls;
    };
    const Case cases[] = {
        {"null handle", nullptr, 0},
        {"handle IsWindow rejects", reinterpret_cast<HWND>(0x7000), 1},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        scriptWindow(RECT{100, 100, 300, 300}, RECT{0, 0, 180, 170});

        EXPECT_EQ(open(sample.handle), 1u);

        EXPECT_EQ(countCalls("IsWindow"), sample.isWindowCalls);
        EXPECT_EQ(countCalls("GetWindowRect"), 0);
        EXPECT_FALSE(windowState.windowed);
        EXPECT_EQ(windowState.frameWidth, 640);
        EXPECT_EQ(windowState.frameHeight, 480);
        EXPECT_EQ(windowState.readOffsetY, 0);
        EXPECT_EQ(windowState.surface, nullptr);
        Names expected = {"grSstWinOpen", "grSstScreenWidth", "grSstScreenHeight"};
        if (sample.isWindowCalls == 1) {
            // A window handle may turn out a window: the screen's ramp is
            // read before the runtime's open could change it.
            expected.insert(expected.begin(), {"GetDC", "GetDeviceGammaRamp", "ReleaseDC"});
            expected.push_back("IsWindow");
            EXPECT_EQ(callsNamed("IsWindow")[0].arguments[0], word(sample.handle));
        }
        EXPECT_EQ(callNames(), expected);
    }
}

TEST_F(OpenAndCloseTest, LowerLeftOriginOnA384RowScreenReadsTheLastClientRows)
{
    struct Case {
        std::uint32_t origin;
        std::uint32_t boardHeight;
        LONG clientHeight;
        std::int32_t readOffsetY;
    };
    const Case cases[] = {
        {1, 384, 300, 84},
        {0, 384, 300, 0},
        {1, 480, 300, 0},
        {1, 384, 384, 0},
        {2, 384, 300, 0},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(testing::Message() << "origin " << sample.origin << " board height " << sample.boardHeight
                                        << " client height " << sample.clientHeight);
        startAfresh();
        fake.screenWidth = 512;
        fake.screenHeight = sample.boardHeight;

        EXPECT_EQ(openWindowed(512, sample.clientHeight, sample.origin), 1u);

        EXPECT_TRUE(windowState.windowed);
        EXPECT_EQ(windowState.readOffsetY, sample.readOffsetY);
        EXPECT_EQ(windowState.frameWidth, 512);
        EXPECT_EQ(windowState.frameHeight, sample.clientHeight);
    }
}

TEST_F(OpenAndCloseTest, WindowedOpenPassesArgumentsThenMakesTheSurfaceBeforeDeactivatingAndDrawingToTheBackBuffer)
{
    scriptWindow(RECT{100, 100, 746, 605}, RECT{0, 0, 640, 480});

    EXPECT_EQ(grSstWinOpen(word(kWindow), 7, 1, 2, 1, 2, 1), 1u);

    Names names = callNames();
    Names order;
    for (const std::string& name : names) {
        if (name.rfind("gr", 0) == 0 || name == "IsWindow" || name == "GetWindowRect" || name == "GetClientRect" ||
            name == "CreateDIBSection") {
            order.push_back(name);
        }
    }
    EXPECT_EQ(order, (Names{"grSstWinOpen", "grSstScreenWidth", "grSstScreenHeight", "IsWindow", "GetWindowRect",
                            "GetClientRect", "CreateDIBSection", "grSstControl", "grRenderBuffer"}));
    EXPECT_EQ(callsNamed("grSstWinOpen")[0].arguments, (Words{word(kWindow), 7, 1, 2, 1, 2, 1}));
    EXPECT_EQ(callsNamed("GetClientRect")[0].arguments[0], word(kWindow));
    EXPECT_EQ(callsNamed("grSstControl")[0].arguments, (Words{2}));
    EXPECT_EQ(callsNamed("grRenderBuffer")[0].arguments, (Words{1}));
    ASSERT_NE(windowState.surface, nullptr);
    EXPECT_EQ(windowState.surface->rectangle().right, 640);
    EXPECT_EQ(windowState.surface->rectangle().bottom, 480);
}

TEST_F(OpenAndCloseTest, AnyNonZeroOpenResultIsOne)
{
    fake.openResult = 7;
    EXPECT_EQ(openWindowed(320, 200), 1u);
    fake.openResult = 0x80000000;
    EXPECT_EQ(open(nullptr), 1u);
}

TEST_F(OpenAndCloseTest, FailedOpenChangesNothing)
{
    fake.openResult = 0;
    EXPECT_EQ(openWindowed(320, 200), 0u);
    // Only the screen's ramp was read, before the runtime's open.
    EXPECT_EQ(callNames(), (Names{"GetDC", "GetDeviceGammaRamp", "ReleaseDC", "grSstWinOpen"}));
    EXPECT_TRUE(windowState.windowed);
    EXPECT_EQ(windowState.frameWidth, 0);
    EXPECT_EQ(windowState.surface, nullptr);

    fake.openResult = 1;
    fake.screenWidth = 512;
    fake.screenHeight = 384;
    ASSERT_EQ(openWindowed(512, 300, 1), 1u);
    WindowState before = windowState;
    fake.calls.clear();
    fake.openResult = 0;
    fake.screenWidth = 1024;
    fake.screenHeight = 768;

    EXPECT_EQ(open(nullptr), 0u);

    EXPECT_EQ(callNames(), (Names{"grSstWinOpen"}));
    EXPECT_EQ(windowState.windowed, before.windowed);
    EXPECT_EQ(windowState.frameWidth, 512);
    EXPECT_EQ(windowState.frameHeight, 300);
    EXPECT_EQ(windowState.readOffsetY, 84);
    EXPECT_EQ(windowState.screenWidth, 512);
    EXPECT_EQ(windowState.screenHeight, 384);
    EXPECT_EQ(windowState.surface, before.surface);
    EXPECT_NE(windowState.surface->pixels(), nullptr);
}

TEST_F(OpenAndCloseTest, ControlReachesTheRuntimeOnlyInFullScreen)
{
    struct Case {
        const char* what;
        void (*setUp)();
        std::uint32_t result;
        bool reachesRuntime;
    };
    const Case cases[] = {
        {"before any open", [] {}, 1, false},
        {"after a full-screen open", [] { open(nullptr); }, 0x55, true},
        {"after a full-screen open and its close", [] { open(nullptr); grSstWinClose(); }, 0x55, true},
        {"after a windowed open", [] { openWindowed(320, 200); }, 1, false},
        {"after a windowed open and its close", [] { openWindowed(320, 200); grSstWinClose(); }, 1, false},
        {"after a windowed, then a full-screen open", [] { openWindowed(320, 200); open(nullptr); }, 0x55, true},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        arrangeAfresh(sample.setUp);

        EXPECT_EQ(grSstControl(3), sample.result);

        if (sample.reachesRuntime) {
            EXPECT_EQ(callNames(), (Names{"grSstControl"}));
            EXPECT_EQ(callsNamed("grSstControl")[0].arguments, (Words{3}));
        } else {
            EXPECT_TRUE(fake.calls.empty());
        }
    }
}

TEST_F(OpenAndCloseTest, CloseTwiceClosesTheRuntimeTwiceAndReleasesTheSurfaceOnce)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    fake.calls.clear();

    grSstWinClose();
    ASSERT_FALSE(fake.calls.empty());
    EXPECT_EQ(fake.calls.front().name, "grSstWinClose");  // the screen closes before the surface goes
    grSstWinClose();

    EXPECT_EQ(countCalls("grSstWinClose"), 2);
    EXPECT_EQ(countCalls("DeleteDC"), 1);
    EXPECT_EQ(countCalls("DeleteObject"), 1);  // the bitmap; a display without a palette gets none
    EXPECT_EQ(windowState.surface, nullptr);
    EXPECT_TRUE(windowState.windowed);
    EXPECT_EQ(windowState.frameWidth, 320);
    EXPECT_EQ(windowState.frameHeight, 200);
    EXPECT_EQ(fake.strayDeletions, 0);
    EXPECT_TRUE(fake.liveObjects.empty());
}

TEST_F(OpenAndCloseTest, CloseBeforeAnyOpenOnlyClosesTheRuntime)
{
    grSstWinClose();
    EXPECT_EQ(callNames(), (Names{"grSstWinClose"}));
    EXPECT_TRUE(windowState.windowed);
}

// A surface from a windowed open can never be shown once the screen is
// open full screen: every way there gives it back.
TEST_F(OpenAndCloseTest, FullScreenOpenGivesBackTheSurfaceStillHeld)
{
    const Arrangement cases[] = {
        {"no window", [] { open(nullptr); }},
        {"a window covering the board's screen", [] {
             scriptWindow(RECT{0, 0, 640, 480}, RECT{0, 0, 640, 480});
             open(kWindow);
         }},
    };
    for (const Arrangement& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        ASSERT_EQ(openWindowed(320, 200), 1u);
        std::uintptr_t oldMemoryDC = word(windowState.surface->memoryDC());

        sample.arrange();

        EXPECT_FALSE(windowState.windowed);
        EXPECT_EQ(windowState.surface, nullptr);
        EXPECT_EQ(callsNamed("DeleteDC").at(0).arguments[0], oldMemoryDC);
        EXPECT_TRUE(fake.liveObjects.empty()) << fake.liveObjects.size() << " objects still out";
        EXPECT_EQ(fake.strayDeletions, 0);

        fake.calls.clear();
        grSstWinClose();
        EXPECT_EQ(callNames(), (Names{"grSstWinClose"}));
    }
}

TEST_F(OpenAndCloseTest, SecondWindowedOpenGivesBackTheSurfaceStillHeldFirst)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    std::uintptr_t oldMemoryDC = word(windowState.surface->memoryDC());
    fake.calls.clear();

    ASSERT_EQ(openWindowed(512, 300), 1u);

    // The old surface's objects go back before the new ones are made.
    Names names = callNames();
    auto deleted = std::find(names.begin(), names.end(), "DeleteDC");
    auto made = std::find(names.begin(), names.end(), "CreateCompatibleDC");
    ASSERT_NE(deleted, names.end());
    EXPECT_LT(deleted - names.begin(), made - names.begin());
    EXPECT_EQ(callsNamed("DeleteDC")[0].arguments[0], oldMemoryDC);
    EXPECT_EQ(windowState.surface->rectangle().right, 512);
    // Only the new surface's memory DC and bitmap are still out.
    EXPECT_EQ(fake.liveObjects.size(), 2u);
    EXPECT_EQ(fake.strayDeletions, 0);
}

// A game started minimised opens with an empty client area; its frames are
// the board's screen, shown scaled once the window is restored.
TEST_F(OpenAndCloseTest, EmptyClientAtOpenFramesTheBoardsScreen)
{
    struct Case {
        const char* what;
        RECT client;
        std::uint32_t boardHeight;
        std::uint32_t origin;
    };
    const Case cases[] = {
        {"minimised", {0, 0, 0, 0}, 480, 0},
        {"no width", {0, 0, 0, 300}, 480, 0},
        {"no height", {0, 0, 400, 0}, 480, 0},
        {"minimised, 384-row rule", {0, 0, 0, 0}, 384, 1},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fake.screenHeight = sample.boardHeight;
        scriptWindow(RECT{-32000, -32000, -31840, -31973}, sample.client);

        ASSERT_EQ(open(kWindow, sample.origin), 1u);

        EXPECT_TRUE(windowState.windowed);
        EXPECT_EQ(windowState.frameWidth, 640);
        EXPECT_EQ(windowState.frameHeight, static_cast<std::int32_t>(sample.boardHeight));
        EXPECT_EQ(windowState.readOffsetY, 0);
        ASSERT_NE(windowState.surface, nullptr);
        EXPECT_EQ(windowState.surface->rowStride(), 1280);

        // Minimised, the whole screen is read and nothing shown; restored,
        // read and shown.
        fake.calls.clear();
        grBufferSwap(1);
        EXPECT_EQ(countCalls("GetDC"), 0);
        fake.clientRect = RECT{0, 0, 400, 300};
        grBufferSwap(1);
        ASSERT_EQ(countCalls("grLfbReadRegion"), 2);
        for (const FakeCall& read : callsNamed("grLfbReadRegion")) {
            EXPECT_EQ(read.arguments,
                      (Words{1, 0, 0, 640, sample.boardHeight, 1280, word(windowState.surface->pixels())}));
        }
        EXPECT_EQ(fake.readViolations, 0);
        // Shown scaled from the whole screen's frame.
        PictureRect picture = fitPicture(640, static_cast<LONG>(sample.boardHeight), 400, 300);
        const ScaledPicture& scaled = windowState.surface->scaledPicture();
        EXPECT_EQ(scaled.width, picture.width);
        EXPECT_EQ(scaled.height, picture.height);
        ASSERT_EQ(countCalls("BitBlt"), 1);
        EXPECT_EQ(callsNamed("BitBlt")[0].arguments[5], word(scaled.memoryDC));
        EXPECT_EQ(scaled.map[scaled.width + scaled.height - 1] + 1, static_cast<std::int32_t>(sample.boardHeight));
    }
}

// A window destroyed after IsWindow accepted it: both rectangle calls fail
// without writing. Whatever the stack held before must not become the
// rectangles, not even the board's own screen rectangle: the stack is
// filled with (0, 0, 640, 480) at each of its four word alignments in turn.
__attribute__((noinline)) void scribbleStack(int shift)
{
    const std::uint32_t boardRectangle[4] = {0, 0, 640, 480};
    volatile std::uint32_t junk[2048];
    for (int i = 0; i < 2048; ++i) {
        junk[i] = boardRectangle[(i + shift) & 3];
    }
    asm volatile("" : : "r"(junk) : "memory");
}

// The surface for the empty frame cannot be made, so the board's own
// output stays on: the rectangles are not taken from the stack's garbage,
// which would have made the window cover the board's screen.
TEST_F(OpenAndCloseTest, VanishedWindowLeavesTheBoardsOutputOn)
{
    struct Case {
        const char* what;
        std::uint32_t boardWidth;
        std::uint32_t boardHeight;
        std::uint32_t origin;
    };
    const Case cases[] = {
        {"640 x 480", 640, 480, 0},
        {"512 x 384, lower-left origin: the 384-row rule", 512, 384, 1},
    };
    for (const Case& sample : cases) {
        for (int shift = 0; shift < 4; ++shift) {
            SCOPED_TRACE(testing::Message() << sample.what << ", stack filled at alignment " << shift);
            startAfresh();
            fake.screenWidth = sample.boardWidth;
            fake.screenHeight = sample.boardHeight;
            fake.liveWindows.push_back(kWindow);
            fake.windowRectFails = true;
            fake.clientRectFails = true;

            scribbleStack(shift);
            EXPECT_EQ(open(kWindow, sample.origin), 1u);

            EXPECT_EQ(countCalls("CreateDIBSection"), 1);
            EXPECT_FALSE(windowState.windowed);
            EXPECT_EQ(windowState.surface, nullptr);
            EXPECT_EQ(countCalls("grSstControl"), 0);

            // Nothing is read from the board, and a window that is gone gets no blit.
            fake.calls.clear();
            grBufferSwap(1);
            EXPECT_EQ(countCalls("grLfbReadRegion"), 0);
            EXPECT_EQ(fake.readViolations, 0);
            EXPECT_EQ(countCalls("GetDC"), 0);
        }
    }
}

}  // namespace
