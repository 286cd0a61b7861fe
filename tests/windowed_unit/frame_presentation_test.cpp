/*
 * Runs grBufferSwap against the fakes and judges it by the calls it logs and the pixels it leaves
 * in the surface's bitmap. The swap tests bring the module to a state, clear the log and then
 * swap, so what they compare is the swap's own work. In full screen the swap goes to the board; in
 * a window the board's frame is read into the bitmap, which is then blitted to the window. The
 * last test hands window states straight to clampedReadRegion, the arithmetic that keeps the read
 * inside both screen and frame.
 */
#include <string>
#include <vector>

#include "windowed_fixture.h"

namespace {

using FramePresentationTest = WindowedTest;
using Names = std::vector<std::string>;
using Words = std::vector<std::uintptr_t>;

// What a windowed swap does after its read, in order; when there is nothing to read, these calls
// are the whole log.
const Names kPresentCalls = {"GetDC", "SelectPalette", "RealizePalette", "BitBlt", "ReleaseDC"};

TEST_F(FramePresentationTest, FullScreenSwapIsTheBoardsOwn)
{
    const Arrangement cases[] = {
        {"full screen", [] { open(nullptr); }},
        {"full screen with an earlier surface still held", [] {
             // The second open comes without a close, so the swap must go by the current mode and
             // not by whether a surface exists.
             openWindowed(320, 200);
             open(nullptr);
         }},
    };
    for (const Arrangement& sample : cases) {
        SCOPED_TRACE(sample.what);
        arrangeAfresh(sample.arrange);

        grBufferSwap(3);

        EXPECT_EQ(callNames(), (Names{"grBufferSwap"}));
        EXPECT_EQ(callsNamed("grBufferSwap")[0].arguments, (Words{3}));
    }
}

// One windowed open and the read it must lead to. In the rows with origin 1 the offset is board
// height less client height: 384 - 300 = 84 skips the top 84 board rows, while 384 - 400 = -16
// starts at board row 0 and lands 16 rows down in the bitmap.
struct SwapCase {
    const char* what;
    std::uint32_t boardWidth;
    std::uint32_t boardHeight;
    LONG clientWidth;
    LONG clientHeight;
    std::uint32_t origin;
    std::int32_t readOffsetY;
    // grLfbReadRegion(1, 0, sourceY, width, height, stride, pixels + destinationRow * stride)
    std::uint32_t sourceY;
    std::uint32_t width;
    std::uint32_t height;
    // In bytes, from the client width rounded up to 4 pixels of 2 bytes: 637 becomes 640, so 1280.
    // A client wider than the board keeps its own stride, 700 * 2 = 1400, though 640 pixels are
    // read.
    std::uint32_t stride;
    std::uint32_t destinationRow;
};

const SwapCase kSwapCases[] = {
    {"384-row rule", 512, 384, 512, 300, 1, 84, 84, 512, 300, 1024, 0},
    {"width not a multiple of 4", 640, 480, 637, 400, 0, 0, 0, 637, 400, 1280, 0},
    {"client the board's size", 640, 480, 640, 480, 0, 0, 0, 640, 480, 1280, 0},
    {"384-row rule, client taller than the screen", 512, 384, 512, 400, 1, -16, 0, 512, 384, 1024, 16},
    {"client wider than the board", 640, 480, 700, 300, 0, 0, 0, 640, 300, 1400, 0},
    {"client taller than the board", 640, 480, 640, 500, 0, 0, 0, 640, 480, 1280, 0},
};

TEST_F(FramePresentationTest, WindowedSwapReadsTheVisibleRegionIntoTheBitmapThenBlitsIt)
{
    for (const SwapCase& sample : kSwapCases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fake.screenWidth = sample.boardWidth;
        fake.screenHeight = sample.boardHeight;
        ASSERT_EQ(openWindowed(sample.clientWidth, sample.clientHeight, sample.origin), 1u);
        EXPECT_EQ(windowState.readOffsetY, sample.readOffsetY);
        // Held as bytes because the stride that row numbers are multiplied by is in bytes.
        auto* pixels = reinterpret_cast<unsigned char*>(windowState.surface->pixels());
        ASSERT_NE(pixels, nullptr);
        fake.calls.clear();

        grBufferSwap(5);

        Names expectedNames = {"grLfbReadRegion"};
        expectedNames.insert(expectedNames.end(), kPresentCalls.begin(), kPresentCalls.end());
        EXPECT_EQ(callNames(), expectedNames);
        EXPECT_EQ(callsNamed("grLfbReadRegion")[0].arguments,
                  (Words{1, 0, sample.sourceY, sample.width, sample.height, sample.stride,
                         word(pixels + sample.destinationRow * sample.stride)}));
        EXPECT_EQ(fake.readViolations, 0);
        const FakeCall blit = callsNamed("BitBlt")[0];
        // The blit covers the whole client even where the read was smaller: 700 columns are
        // blitted when the board had 640.
        EXPECT_EQ(blit.arguments[3], word(sample.clientWidth));
        EXPECT_EQ(blit.arguments[4], word(sample.clientHeight));

        // Bitmap row r shows board row r + readOffsetY; rows and columns with
        // no board pixel behind them stay as they were.
        int wrong = 0;
        for (LONG row = 0; row < sample.clientHeight; ++row) {
            auto* line = reinterpret_cast<const std::uint16_t*>(pixels + row * sample.stride);
            // Walks the full stride, so the padding is checked too: for a client 637 wide, columns
            // 637 to 639 must still hold 0.
            for (LONG column = 0; column < static_cast<LONG>(sample.stride / 2); ++column) {
                LONG boardRow = row + sample.readOffsetY;
                // With an offset of -16, bitmap rows 0 to 15 fall on negative board rows and must
                // stay 0; row 16 shows board row 0.
                bool onBoard = column < static_cast<LONG>(sample.width) && boardRow >= 0 &&
                               boardRow < static_cast<LONG>(sample.boardHeight);
                std::uint16_t expected = onBoard ? boardPixel(column, boardRow) : 0;
                // At most three wrong pixels are reported for a case, but the count goes on to the
                // end.
                if (line[column] != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "bitmap (" << column << "," << row << ") holds " << line[column]
                                  << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(FramePresentationTest, WithoutPixelsNothingIsReadButTheBlitStillHappens)
{
    // Has to be set before the open, which is when the surface and its bitmap are made.
    fake.dibFails = true;
    ASSERT_EQ(openWindowed(320, 200), 1u);
    fake.calls.clear();

    grBufferSwap(1);

    EXPECT_EQ(callNames(), kPresentCalls);
}

TEST_F(FramePresentationTest, EmptyClampedReadReadsNothingButStillBlits)
{
    // A board that reports no screen at all leaves nothing to read.
    fake.screenWidth = 0;
    fake.screenHeight = 0;
    ASSERT_EQ(openWindowed(320, 200), 1u);
    // The bitmap does exist here, so the missing read can be put down to the empty region and not
    // to missing pixels.
    ASSERT_NE(windowState.surface->pixels(), nullptr);
    fake.calls.clear();

    grBufferSwap(1);

    EXPECT_EQ(callNames(), kPresentCalls);
    EXPECT_EQ(fake.readViolations, 0);
}

TEST_F(FramePresentationTest, WindowedWithoutSurfaceDoesNothing)
{
    const Arrangement cases[] = {
        {"before any open", [] {}},
        {"after a windowed open and its close", [] {
             openWindowed(320, 200);
             grSstWinClose();
         }},
    };
    for (const Arrangement& sample : cases) {
        SCOPED_TRACE(sample.what);
        arrangeAfresh(sample.arrange);

        grBufferSwap(1);

        // The message is built just when the check fails, and then the log has at least one call,
        // so calls[0] is there to name.
        EXPECT_TRUE(fake.calls.empty()) << fake.calls.size() << " calls, first " << fake.calls[0].name;
    }
}

TEST_F(FramePresentationTest, ResizedWindowKeepsTheSizeTakenAtTheOpen)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    // The client grows to 800 by 600 after the open, yet the read and the blit must both stay at
    // 320 by 200.
    fake.windowRect = RECT{100, 100, 908, 727};
    fake.clientRect = RECT{0, 0, 800, 600};
    fake.calls.clear();

    grBufferSwap(1);

    const FakeCall read = callsNamed("grLfbReadRegion").at(0);
    EXPECT_EQ(read.arguments[3], 320u);
    EXPECT_EQ(read.arguments[4], 200u);
    const FakeCall blit = callsNamed("BitBlt").at(0);
    EXPECT_EQ(blit.arguments[3], 320u);
    EXPECT_EQ(blit.arguments[4], 200u);
    EXPECT_EQ(countCalls("GetClientRect"), 0);
}

TEST(ClampedReadRegion, KeepsInsideBothTheScreenAndTheFrame)
{
    struct Case {
        WindowState state;  // windowed, frame width, height, readOffsetY, surface, screen width, height
        ReadRegion region;  // sourceY, destinationRow, width, height
    };
    // The last three leave nothing to read: an offset of 384 starts below a 384-row screen, an
    // offset of -500 puts the first row at the end of a 500-row frame, and a width of 0 must bring
    // the height to 0 as well.
    const Case cases[] = {
        {{true, 512, 300, 84, nullptr, 512, 384}, {84, 0, 512, 300}},
        {{true, 512, 400, -16, nullptr, 512, 384}, {0, 16, 512, 384}},
        {{true, 800, 600, 0, nullptr, 640, 480}, {0, 0, 640, 480}},
        {{true, 512, 0, 384, nullptr, 512, 384}, {384, 0, 0, 0}},
        {{true, 512, 500, -500, nullptr, 512, 384}, {0, 500, 0, 0}},
        {{true, 0, 300, 0, nullptr, 640, 480}, {0, 0, 0, 0}},
    };
    for (const Case& sample : cases) {
        const WindowState& s = sample.state;
        SCOPED_TRACE(testing::Message() << "frame " << s.frameWidth << "x" << s.frameHeight << " offset "
                                        << s.readOffsetY << " screen " << s.screenWidth << "x" << s.screenHeight);
        ReadRegion region = clampedReadRegion(s);
        EXPECT_EQ(region.width, sample.region.width);
        EXPECT_EQ(region.height, sample.region.height);
        // With no rows to read the two starting rows have no effect, so they are left unchecked.
        if (sample.region.height > 0) {
            EXPECT_EQ(region.sourceY, sample.region.sourceY);
            EXPECT_EQ(region.destinationRow, sample.region.destinationRow);
        }
    }
}

}  // namespace
