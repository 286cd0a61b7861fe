// A game that opens on its window's thread and swaps or closes from a render
// thread: our procedure works on the surface on the window's thread while
// the game's calls free or remake it on the other. Each test holds one
// thread inside a call (through the fakes) at the point where the other
// could do harm, and lets the other run.

#include <algorithm>
#include <cstring>

#include "windowed_fixture.h"

namespace {

LRESULT CALLBACK gameProcedure(HWND, UINT message, WPARAM, LPARAM)
{
    return static_cast<LRESULT>(0x6B000000u + message);
}

// A thread stopped where the test chose until the test lets it go.
struct Hold {
    bool armed;
    HANDLE reached;
    HANDLE released;
};

void holdHere(Hold& hold)
{
    hold.armed = false;
    SetEvent(hold.reached);
    WaitForSingleObject(hold.released, INFINITE);
}

// At the first logged call of this name, and at the first entry to the
// surface's guard, each while armed.
const char* heldCall = nullptr;
Hold atCall;
Hold atGuard;
// Signalled at every other entry to the guard while armed.
HANDLE guardEntered = nullptr;
bool reportGuardEntries = false;

void holdAtCall(const char* name)
{
    if (atCall.armed && std::strcmp(name, heldCall) == 0) {
        holdHere(atCall);
    }
}

void noteGuardEntry()
{
    if (atGuard.armed) {
        holdHere(atGuard);
        return;
    }
    if (reportGuardEntries) {
        SetEvent(guardEntered);
    }
}

void holdAtCallNamed(const char* name)
{
    heldCall = name;
    atCall.armed = true;
}

Hold madeHold()
{
    return Hold{false, CreateEventA(nullptr, FALSE, FALSE, nullptr), CreateEventA(nullptr, FALSE, FALSE, nullptr)};
}

void freeHold(const Hold& hold)
{
    CloseHandle(hold.reached);
    CloseHandle(hold.released);
}

DWORD WINAPI paintTheWindow(LPVOID)
{
    reinterpret_cast<WNDPROC>(fake.procedures[kWindow])(kWindow, WM_PAINT, 0, 0);
    return 0;
}

DWORD WINAPI closeTheScreen(LPVOID)
{
    grSstWinClose();
    return 0;
}

DWORD WINAPI swapAFrame(LPVOID)
{
    grBufferSwap(0);
    return 0;
}

// Generous for any machine: the tests never wait this long unless a thread
// hangs, and a thread that takes longer only hides a fault, never makes one.
constexpr DWORD kHang = 60000;
// How long a thread that could harm is given to do so before the test goes on.
constexpr DWORD kChanceToHarm = 300;

class TwoThreadsTest : public WindowedTest {
protected:
    void SetUp() override
    {
        WindowedTest::SetUp();
        atCall = madeHold();
        atGuard = madeHold();
        guardEntered = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        reportGuardEntries = false;
        fake.atCall = holdAtCall;
        fake.atGuardEntry = noteGuardEntry;
        fake.procedures[kWindow] = reinterpret_cast<LONG>(&gameProcedure);
        ASSERT_EQ(openWindowed(320, 200), 1u);
        ASSERT_NE(fake.procedures[kWindow], reinterpret_cast<LONG>(&gameProcedure));
        grBufferSwap(0);
    }

    void TearDown() override
    {
        fake.atCall = nullptr;
        fake.atGuardEntry = nullptr;
        freeHold(atCall);
        freeHold(atGuard);
        CloseHandle(guardEntered);
        WindowedTest::TearDown();
    }

    static HANDLE start(LPTHREAD_START_ROUTINE run)
    {
        return CreateThread(nullptr, 0, run, nullptr, 0, nullptr);
    }

    static void finish(HANDLE thread)
    {
        EXPECT_EQ(WaitForSingleObject(thread, kHang), WAIT_OBJECT_0);
        CloseHandle(thread);
    }

    static int blits() { return countCalls("BitBlt") + countCalls("StretchBlt"); }
};

TEST_F(TwoThreadsTest, ACloseFromTheRenderThreadWaitsForTheRepaintUnderWay)
{
    // The window's thread is inside its repaint, holding the window's DC.
    holdAtCallNamed("GetDC");
    HANDLE painter = start(paintTheWindow);
    ASSERT_EQ(WaitForSingleObject(atCall.reached, kHang), WAIT_OBJECT_0);
    reportGuardEntries = true;
    HANDLE closer = start(closeTheScreen);

    HANDLE either[] = {guardEntered, closer};
    DWORD first = WaitForMultipleObjects(2, either, FALSE, kHang);

    EXPECT_EQ(first, WAIT_OBJECT_0) << "the close ran to its end under the repaint";
    SetEvent(atCall.released);
    finish(painter);
    finish(closer);
    EXPECT_EQ(fake.deletionsUnderAPresent, 0) << "the surface was freed under the repaint's blit";
    EXPECT_EQ(windowState.surface, nullptr);
    EXPECT_TRUE(fake.liveObjects.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(TwoThreadsTest, ARepaintThatComesWhileTheRenderThreadClosesShowsNothing)
{
    // The repaint has passed ours its checks and is about to show the frame.
    atGuard.armed = true;
    HANDLE painter = start(paintTheWindow);
    ASSERT_EQ(WaitForSingleObject(atGuard.reached, kHang), WAIT_OBJECT_0);
    // The close is halfway through freeing the surface.
    holdAtCallNamed("DeleteDC");
    HANDLE closer = start(closeTheScreen);
    ASSERT_EQ(WaitForSingleObject(atCall.reached, kHang), WAIT_OBJECT_0);
    fake.calls.clear();

    SetEvent(atGuard.released);  // the painter goes on
    EXPECT_EQ(WaitForSingleObject(painter, kChanceToHarm), static_cast<DWORD>(WAIT_TIMEOUT))
        << "the repaint ran while the surface was being freed";
    SetEvent(atCall.released);  // the closer goes on
    finish(closer);
    finish(painter);

    EXPECT_EQ(blits(), 0) << "a half-freed surface was shown";
    EXPECT_EQ(fake.deletionsUnderAPresent, 0);
    EXPECT_TRUE(fake.liveObjects.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(TwoThreadsTest, ADisplayChangeWhileTheRenderThreadReadsLeavesTheReadsMemoryInPlace)
{
    // A 24-bit desktop: the frame is read into a buffer of the surface's own.
    ASSERT_TRUE(windowState.surface->truecolour());
    holdAtCallNamed("grLfbReadRegion");
    HANDLE swapper = start(swapAFrame);
    ASSERT_EQ(WaitForSingleObject(atCall.reached, kHang), WAIT_OBJECT_0);

    // The window's thread: the desktop went to 16 bits, wanting a 5:6:5 bitmap.
    fake.bitsPerPixel = 16;
    reinterpret_cast<WNDPROC>(fake.procedures[kWindow])(kWindow, WM_DISPLAYCHANGE, 16, MAKELPARAM(1024, 768));
    SetEvent(atCall.released);
    finish(swapper);

    EXPECT_EQ(fake.readViolations, 0) << "the read went into memory the display change freed";
    EXPECT_FALSE(windowState.surface->truecolour()) << "the change was not followed once the read was done";
    grSstWinClose();
    EXPECT_TRUE(fake.liveObjects.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
}

// On a 16-bit desktop with the board's gamma in force, the frames swapped
// while minimised are held raw in the bitmap: the paint that restores the
// window would hold the frame apart, moving it while the render thread's
// read still writes into the bitmap. The picture waits for the read.
TEST_F(TwoThreadsTest, APaintThatRestoresTheWindowLeavesTheRenderThreadsReadWhole)
{
    grSstWinClose();
    fake.bitsPerPixel = 16;
    queryBoard(oneBoardQuery(0, 2));  // a Voodoo Graphics: its gamma is in force
    ASSERT_EQ(openWindowed(320, 200), 1u);
    fake.clientRect = RECT{0, 0, 0, 0};  // minimised
    grBufferSwap(0);
    ASSERT_FALSE(windowState.surface->truecolour());
    // What the bitmap held before the next read, so a lost read shows.
    std::uint16_t* held = windowState.surface->pixels();
    std::int32_t rowPixels = windowState.surface->rowStride() / 2;
    for (int i = 0; i < rowPixels * 200; ++i) {
        held[i] = 0x0001;
    }

    holdAtCallNamed("grLfbReadRegion");
    HANDLE swapper = start(swapAFrame);
    ASSERT_EQ(WaitForSingleObject(atCall.reached, kHang), WAIT_OBJECT_0);
    fake.clientRect = RECT{0, 0, 320, 200};  // restored: Windows paints it
    fake.calls.clear();
    reinterpret_cast<WNDPROC>(fake.procedures[kWindow])(kWindow, WM_PAINT, 0, 0);
    SetEvent(atCall.released);
    finish(swapper);

    const std::uint16_t* frame = windowState.surface->pixels();
    int lost = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            lost += frame[y * rowPixels + x] != boardPixel(x, y) ? 1 : 0;
        }
    }
    EXPECT_EQ(lost, 0) << "pixels of the read lost from the frame held";
    EXPECT_EQ(fake.readViolations, 0);
    EXPECT_GE(countCalls("InvalidateRect"), 1) << "the window is not painted again once the read is done";

    // That paint shows the frame through the gamma.
    reinterpret_cast<WNDPROC>(fake.procedures[kWindow])(kWindow, WM_PAINT, 0, 0);
    const auto* picture =
        reinterpret_cast<const std::uint16_t*>(fake.dibMemory.at(word(windowState.surface->bitmap())).bytes.get());
    const std::uint16_t* raw = windowState.surface->pixels();
    EXPECT_FALSE(std::equal(raw, raw + 320, picture)) << "the picture is the raw frame";
    EXPECT_EQ(raw[rowPixels + 5], boardPixel(5, 1)) << "the frame held stays raw";
}

}  // namespace
