// Our DLL, the stand-in runtime and real windows under the X server: what
// the window shows after a swap, and what the runtime was asked.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entry_table.h"
#include "real_window_fixture.h"

namespace {

std::vector<int> indexesOf(const std::vector<StandinCall>& calls)
{
    std::vector<int> indexes;
    for (const StandinCall& call : calls) {
        indexes.push_back(call.index);
    }
    return indexes;
}

// Used only for failure messages. Each index goes straight into kEntryList, so it has to be a
// valid entry index. The separator is left out while the string is still empty, so one call prints
// with no comma.
std::string namesOf(const std::vector<int>& indexes)
{
    std::string names;
    for (int index : indexes) {
        names += std::string(names.empty() ? "" : ", ") + kEntryList[index].functionName;
    }
    return names;
}

// One open and one swap with the client size unchanged between them, so the frame shows 1:1. The
// read fields are the words expected in the single grLfbReadRegion call.
struct FrameCase {
    const char* what;
    int clientWidth;
    int clientHeight;
    std::uint32_t resolution;
    int scriptedWidth;  // 0: the resolution's own screen
    int scriptedHeight;
    std::uint32_t origin;
    int firstBoardRow;  // board row behind the window's top row
    // grLfbReadRegion(1, 0, readY, readWidth, readHeight, stride, destination)
    std::uint32_t readY;
    std::uint32_t readWidth;
    std::uint32_t readHeight;
    // Bytes from one row of the destination to the next, at two bytes a pixel. 512 pixels give
    // 1024, while 637 pixels would need only 1274 and are still expected to get 1280, so rows are
    // padded.
    std::uint32_t stride;
};

// In the last case the screen has 384 rows, the client 300 and the origin is 1, so the window
// shows the last 300 rows in memory: 384 - 300 = 84 is the first row read, and 383 the last.
const FrameCase kFrameCases[] = {
    {"client 512 wide", 512, 384, kResolution640x480, 0, 0, 0, 0, 0, 512, 384, 1024},
    {"client 637 wide", 637, 400, kResolution640x480, 0, 0, 0, 0, 0, 637, 400, 1280},
    {"client 640 wide", 640, 480, kResolution640x480, 0, 0, 0, 0, 0, 640, 480, 1280},
    {"384-row rule", 512, 300, kResolution640x480, 512, 384, 1, 84, 84, 512, 300, 1024},
};

TEST_F(RealWindowTest, WindowShowsTheBackBufferAfterASwap)
{
    for (const FrameCase& sample : kFrameCases) {
        SCOPED_TRACE(sample.what);
        TearDown();
        SetUp();
        window_ = createTestWindow(100, 100, sample.clientWidth, sample.clientHeight);
        ASSERT_NE(window_, nullptr);
        RECT client{};
        GetClientRect(window_, &client);
        // The pixel loop and the expected read size both rest on the client being exactly this
        // large, so a window given another size stops the test here.
        ASSERT_EQ(client.right, sample.clientWidth);
        ASSERT_EQ(client.bottom, sample.clientHeight);
        // Has to come before the open, because the open is when the runtime is asked for the
        // screen's width and height.
        controls().setScreenSize(sample.scriptedWidth, sample.scriptedHeight);
        ASSERT_EQ(openIn(window_, sample.resolution, sample.origin), 1u);
        fillBackBuffer();
        int boardWidth = controls().boardWidth();
        int boardHeight = controls().boardHeight();
        // Taken after the open and the fill, so that the difference later is the swap's own calls.
        int callsBeforeSwap = controls().callCount();

        glide().bufferSwap(1);

        // Where the board has no pixel behind the window, the bitmap's own
        // zeroed memory shows: black.
        std::vector<std::uint32_t> shown = readClientPixels(window_, sample.clientWidth, sample.clientHeight);
        int wrong = 0;
        for (int y = 0; y < sample.clientHeight; ++y) {
            for (int x = 0; x < sample.clientWidth; ++x) {
                int boardRow = y + sample.firstBoardRow;
                // For the 300-row client, y 0 maps to board row 84 and y 299 to row 383. A pixel
                // past the board's edge is expected black instead of being looked up outside the
                // buffer.
                bool onBoard = x < boardWidth && boardRow >= 0 && boardRow < boardHeight;
                std::uint16_t expected = onBoard ? boardPixel(x, boardRow) : 0;
                std::uint32_t pixel = shown[static_cast<std::size_t>(y) * sample.clientWidth + x];
                // Only the first three wrong pixels are printed. The rest are just counted, so a
                // wholly wrong window does not flood the log.
                if (!shows565(pixel, expected) && ++wrong <= 3) {
                    ADD_FAILURE() << "window (" << x << "," << y << ") shows 0x" << std::hex << pixel
                                  << ", board pixel 0x" << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << sample.clientWidth * sample.clientHeight << " pixels";
        EXPECT_EQ(controls().boundsViolations(), 0);

        std::vector<StandinCall> calls = runtimeCalls();
        // Exactly one call more: the windowed swap reads the frame and does not also pass a
        // grBufferSwap on to the runtime. The size check also makes calls.back() valid.
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(callsBeforeSwap) + 1);
        const StandinCall& read = calls.back();
        EXPECT_EQ(read.index, EntryIndex::grLfbReadRegion);
        // The seventh word is the destination address, which cannot be known beforehand, so only
        // the first six are compared.
        std::vector<std::uint32_t> words(read.words, read.words + 6);
        EXPECT_EQ(words, (std::vector<std::uint32_t>{1, 0, sample.readY, sample.readWidth, sample.readHeight,
                                                     sample.stride}));
        // The address can only be checked for what lies behind it: it must still be committed
        // memory after the swap has returned.
        MEMORY_BASIC_INFORMATION destination{};
        ASSERT_NE(VirtualQuery(reinterpret_cast<void*>(read.words[6]), &destination, sizeof destination), 0u);
        EXPECT_EQ(destination.State, static_cast<DWORD>(MEM_COMMIT));
    }
}

// Tells which palette a newly fetched DC of the window holds. In an own-DC window that is whatever
// was last selected, and in a default-class window the default palette, as each GetDC starts from
// default settings. The handle is only for comparing; the caller does not own it.
HPALETTE selectedPalette(HWND window)
{
    HDC deviceContext = GetDC(window);
    auto palette = static_cast<HPALETTE>(GetCurrentObject(deviceContext, OBJ_PAL));
    ReleaseDC(window, deviceContext);
    return palette;
}

// With 0, GetDC lends a shared DC whose settings are reset. With CS_OWNDC the window keeps one DC,
// so a palette left selected in it stays there after ReleaseDC.
const UINT kClassStyles[] = {0, CS_OWNDC};

// The frame size is settled at the open and the client size at the swap, so the two can differ.
// The frame is then scaled into the client with its shape kept.
struct ScaledWindowCase {
    const char* what;
    std::uint32_t resolution;
    std::uint32_t origin;
    int openWidth;  // the client at the open, which sets the frame
    int openHeight;
    int clientWidth;  // the client at the swap
    int clientHeight;
    // The size expected in the read: the client at the open, or the board's screen where the
    // client was larger than that.
    int frameWidth;
    int frameHeight;
    // Where the frame lies in the client, as left, top, width and height. For 800x450 and a
    // 320x240 frame the height limits the scale to 1.875, so the width is 600 and (800 - 600) / 2
    // = 100 is left on each side.
    Picture picture;
};

// The smaller of the two scales wins. For a 400x600 client and a 320x240 frame these are 1.25 and
// 2.5, so the picture is 400x300 and starts at row (600 - 300) / 2 = 150.
const ScaledWindowCase kScaledWindowCases[] = {
    // Larger than the board's screen from the open: all of it, scaled.
    {"twice the screen", kResolution320x240, 0, 640, 480, 640, 480, 320, 240, {0, 0, 640, 480}},
    {"three times the screen", kResolution320x240, 0, 960, 720, 960, 720, 320, 240, {0, 0, 960, 720}},
    {"wider than 4:3", kResolution320x240, 0, 800, 450, 800, 450, 320, 240, {100, 0, 600, 450}},
    {"a 384-row lower-left screen", kResolution512x384, 1, 1024, 768, 1024, 768, 512, 384, {0, 0, 1024, 768}},
    // Resized after the open.
    {"twice the frame", kResolution640x480, 0, 320, 240, 640, 480, 320, 240, {0, 0, 640, 480}},
    {"2.25 times", kResolution640x480, 0, 320, 240, 720, 540, 320, 240, {0, 0, 720, 540}},
    {"1.5625 times", kResolution640x480, 0, 320, 240, 500, 375, 320, 240, {0, 0, 500, 375}},
    {"half", kResolution640x480, 0, 320, 240, 160, 120, 320, 240, {0, 0, 160, 120}},
    {"three quarters", kResolution640x480, 0, 320, 240, 240, 180, 320, 240, {0, 0, 240, 180}},
    {"wider: black bands left and right", kResolution640x480, 0, 320, 240, 640, 300, 320, 240, {120, 0, 400, 300}},
    {"taller: black bands above and below", kResolution640x480, 0, 320, 240, 400, 600, 320, 240, {0, 150, 400, 300}},
};

// Every window pixel is the frame pixel nearest its centre, the bands black,
// and the window's DC keeps the game's palette; back at the frame's size
// the frame shows 1:1.
TEST_F(RealWindowTest, AWindowOfAnotherSizeShowsTheFrameScaledToFitAndKeepsItsDC)
{
    for (UINT classStyle : kClassStyles) {
        SCOPED_TRACE(classStyle != 0 ? "own-DC window" : "default-class window");
        for (const ScaledWindowCase& sample : kScaledWindowCases) {
            SCOPED_TRACE(sample.what);
            TearDown();
            SetUp();
            window_ = createTestWindow(20, 20, sample.openWidth, sample.openHeight, WS_OVERLAPPEDWINDOW, classStyle);
            ASSERT_NE(window_, nullptr);
            // The application's own palette in its DC, as a palette-aware game has it.
            HPALETTE applicationPalette = CreateHalftonePalette(nullptr);
            HDC applicationDC = GetDC(window_);
            // In the own-DC window this selection lasts beyond the release, so our drawing into
            // the same DC could disturb it. In the default-class window it is lost with the
            // release.
            SelectPalette(applicationDC, applicationPalette, FALSE);
            ReleaseDC(window_, applicationDC);
            // Read back from a new DC instead of taken from applicationPalette, since the right
            // answer differs between the two class styles.
            HPALETTE before = selectedPalette(window_);
            ASSERT_EQ(openIn(window_, sample.resolution, sample.origin), 1u);
            fillLit(controls());
            // Comes after the open on purpose: the frame keeps the size it got there, and the swap
            // has to scale it to the new client.
            resizeClient(window_, sample.clientWidth, sample.clientHeight);
            RECT client{};
            GetClientRect(window_, &client);
            ASSERT_EQ(client.right, sample.clientWidth);
            ASSERT_EQ(client.bottom, sample.clientHeight);

            glide().bufferSwap(0);

            std::vector<StandinCall> calls = runtimeCalls();
            ASSERT_EQ(calls.back().index, EntryIndex::grLfbReadRegion);
            // Only the first five words are compared. The stride and the destination address are
            // left to the unscaled test above.
            std::vector<std::uint32_t> words(calls.back().words, calls.back().words + 5);
            EXPECT_EQ(words, (std::vector<std::uint32_t>{1, 0, 0, static_cast<std::uint32_t>(sample.frameWidth),
                                                         static_cast<std::uint32_t>(sample.frameHeight)}));
            EXPECT_EQ(countWrongPixels(window_, sample.clientWidth, sample.clientHeight, sample.frameWidth,
                                       sample.frameHeight, sample.picture),
                      0);
            EXPECT_EQ(selectedPalette(window_), before);

            // Without a new open, the next swap has to return to plain 1:1 copying, with no bands
            // or scaling left over from the other size.
            resizeClient(window_, sample.frameWidth, sample.frameHeight);
            glide().bufferSwap(0);
            EXPECT_EQ(countWrongPixels(window_, sample.frameWidth, sample.frameHeight, sample.frameWidth,
                                       sample.frameHeight, Picture{0, 0, sample.frameWidth, sample.frameHeight}),
                      0)
                << "back at the frame's size";
            EXPECT_EQ(controls().boundsViolations(), 0);

            glide().winClose();
            HPALETTE after = selectedPalette(window_);
            EXPECT_EQ(after, before);
            // GetObjectType gives 0 for a handle that no longer exists, so this catches a DC left
            // holding a palette that the close has deleted.
            EXPECT_EQ(GetObjectType(after), static_cast<DWORD>(OBJ_PAL)) << "the DC holds a deleted palette";
            applicationDC = GetDC(window_);
            // A palette has to be out of every DC before it is deleted, and the own-DC window
            // still holds the application's one.
            SelectPalette(applicationDC, static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE)), FALSE);
            ReleaseDC(window_, applicationDC);
            DeleteObject(applicationPalette);
        }
    }
}

// A minimised window shows nothing, but each swap still reads its frame into
// the frame held (the front buffer), and the picture is made from it when
// the window is restored.
TEST_F(RealWindowTest, MinimisedWindowReadsEachSwapUnshownAndShowsItWhenRestored)
{
    for (UINT classStyle : kClassStyles) {
        SCOPED_TRACE(classStyle != 0 ? "own-DC window" : "default-class window");
        ASSERT_TRUE(startAfreshInWindowOfClass(classStyle));
        ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
        fillLit(controls());

        ShowWindow(window_, SW_MINIMIZE);
        pumpMessages();
        RECT client{};
        GetClientRect(window_, &client);
        ASSERT_TRUE(client.right == 0 || client.bottom == 0) << client.right << "x" << client.bottom;
        int callsBefore = controls().callCount();
        glide().bufferSwap(1);
        glide().bufferSwap(1);
        std::vector<StandinCall> calls = runtimeCalls();
        ASSERT_EQ(calls.size(), static_cast<std::size_t>(callsBefore + 2)) << "one read a swap while minimised";
        for (std::size_t i = static_cast<std::size_t>(callsBefore); i < calls.size(); ++i) {
            EXPECT_EQ(calls[i].index, EntryIndex::grLfbReadRegion);
            EXPECT_EQ(calls[i].words[0], 1u) << "of the back buffer";
        }

        ShowWindow(window_, SW_RESTORE);
        pumpMessages();
        EXPECT_EQ(controls().callCount(), callsBefore + 2) << "the restore read the board";
        EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0)
            << "restored, the window shows the frame swapped while minimised";
        glide().bufferSwap(1);
        EXPECT_EQ(controls().callCount(), callsBefore + 3);
        EXPECT_EQ(countWrongPixels(window_, 320, 240, 320, 240, Picture{0, 0, 320, 240}), 0);
    }
}

TEST_F(RealWindowTest, WindowMinimisedAtTheOpenShowsTheBoardScreenOnceRestored)
{
    window_ = createTestWindow(100, 100, 320, 240);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_MINIMIZE);
    pumpMessages();
    // The client is empty at this point and gives no frame size, so the board's whole screen has
    // to serve as the frame.
    ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
    fillLit(controls());
    glide().bufferSwap(1);

    ShowWindow(window_, SW_RESTORE);
    pumpMessages();
    RECT client{};
    GetClientRect(window_, &client);
    ASSERT_EQ(client.right, 320);
    ASSERT_EQ(client.bottom, 240);
    glide().bufferSwap(1);

    std::vector<StandinCall> calls = runtimeCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().index, EntryIndex::grLfbReadRegion);
    std::vector<std::uint32_t> words(calls.back().words, calls.back().words + 5);
    // Still 640x480, although the client is 320x240 by now: restoring the window does not choose a
    // new frame size, and the picture is shown at half scale.
    EXPECT_EQ(words, (std::vector<std::uint32_t>{1, 0, 0, 640, 480}));
    EXPECT_EQ(countWrongPixels(window_, 320, 240, 640, 480, Picture{0, 0, 320, 240}), 0);
}

TEST_F(RealWindowTest, RuntimeSeesTheOpenSequenceOfEachKind)
{
    struct Case {
        const char* what;
        bool fullScreenWindow;
        std::uint32_t openResult;
        std::uint32_t expectedOpen;
        std::vector<int> expectedCalls;
    };
    // The windowed open goes on to two more calls after the screen size, and the full-screen open
    // leaves the board as the runtime set it up.
    const std::vector<Case> cases = {
        {"windowed", false, 1, 1,
         {EntryIndex::grSstWinOpen, EntryIndex::grSstScreenWidth, EntryIndex::grSstScreenHeight,
          EntryIndex::grSstControl, EntryIndex::grRenderBuffer}},
        {"full screen", true, 1, 1,
         {EntryIndex::grSstWinOpen, EntryIndex::grSstScreenWidth, EntryIndex::grSstScreenHeight}},
        {"failed", false, 0, 0, {EntryIndex::grSstWinOpen}},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        TearDown();
        SetUp();
        window_ = sample.fullScreenWindow ? createPopupWindow(0, 0, 640, 480) : createTestWindow(100, 100, 512, 384);
        ASSERT_NE(window_, nullptr);
        // Set before openIn, as the open uses the answer at once.
        controls().setOpenResult(sample.openResult);

        EXPECT_EQ(openIn(window_, kResolution640x480), sample.expectedOpen);

        std::vector<StandinCall> calls = runtimeCalls();
        std::vector<int> indexes = indexesOf(calls);
        EXPECT_EQ(indexes, sample.expectedCalls) << namesOf(indexes);
        // Only the windowed sequence has five calls, so the size check keeps calls[3] and calls[4]
        // in range for the other cases and after a mismatch.
        if (indexes == sample.expectedCalls && indexes.size() == 5) {
            EXPECT_EQ(calls[3].words[0], 2u);  // deactivate
            EXPECT_EQ(calls[4].words[0], 1u);  // back buffer
        }
        if (indexes.size() == 1) {
            // Checked in the failed case, whose log holds just the open. The window handle goes
            // through as a 32-bit word and the other arguments are those openIn was given or fills
            // in.
            std::vector<std::uint32_t> words(calls[0].words, calls[0].words + 7);
            EXPECT_EQ(words, (std::vector<std::uint32_t>{static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window_)),
                                                         kResolution640x480, 0, 2, 0, 2, 1}));
        }
    }
}

TEST_F(RealWindowTest, ControlAndSwapReachTheRuntimeOnlyInFullScreen)
{
    struct Case {
        const char* what;
        bool fullScreenWindow;
        // The windowed answer is 1 and the runtime is scripted to answer 0x3D, so the value shows
        // which of the two the application got.
        std::uint32_t controlResult;
        std::vector<int> expectedCalls;
    };
    const std::vector<Case> cases = {
        {"windowed", false, 1, {EntryIndex::grLfbReadRegion}},
        {"full screen", true, 0x3D, {EntryIndex::grSstControl, EntryIndex::grBufferSwap}},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        TearDown();
        SetUp();
        window_ = sample.fullScreenWindow ? createPopupWindow(0, 0, 640, 480) : createTestWindow(100, 100, 320, 240);
        ASSERT_EQ(openIn(window_, kResolution640x480), 1u);
        // Scripted after the open, because a windowed open calls grSstControl itself.
        controls().setResult(EntryIndex::grSstControl, 0x3D);
        std::size_t callsAfterOpen = runtimeCalls().size();

        EXPECT_EQ(glide().control(1), sample.controlResult);
        glide().bufferSwap(4);

        std::vector<StandinCall> calls = runtimeCalls();
        // Drops the open's own calls, so what is left comes from the control and the swap.
        calls.erase(calls.begin(), calls.begin() + callsAfterOpen);
        std::vector<int> indexes = indexesOf(calls);
        EXPECT_EQ(indexes, sample.expectedCalls) << namesOf(indexes);
        if (sample.fullScreenWindow && indexes == sample.expectedCalls) {
            EXPECT_EQ(calls[0].words[0], 1u);  // the application's code
            EXPECT_EQ(calls[1].words[0], 4u);  // the application's interval
        }
    }
}

}  // namespace
