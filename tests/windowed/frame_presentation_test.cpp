#include <algorithm>
#include <string>
#include <vector>

#include "picture_placement.h"
#include "window_gamma.h"
#include "windowed_fixture.h"

namespace {

using FramePresentationTest = WindowedTest;
using Names = std::vector<std::string>;
using Words = std::vector<std::uintptr_t>;

// What every shown frame does: at most one read, before the window's DC is
// taken; one 1:1 blit of the frame at the top-left; the DC given back last.
void expectOneFrameShownAtItsOwnSize(int reads, LONG width, LONG height)
{
    // The caller must have cleared the log and shown one frame since, because the counts and
    // positions below cover everything logged.
    Names names = callNames();
    EXPECT_EQ(countCalls("grLfbReadRegion"), reads);
    EXPECT_EQ(countCalls("StretchBlt"), 0);
    EXPECT_EQ(countCalls("PatBlt"), 0);
    // These two are assertions because the lines below index the first GetDC and BitBlt. A failure
    // leaves this helper only; the calling test runs on.
    ASSERT_EQ(countCalls("GetDC"), 1);
    ASSERT_EQ(countCalls("BitBlt"), 1);
    if (reads > 0) {
        // std::find gives the first position of a name, or the end when it is absent. A missing
        // GdiFlush would therefore compare as later than the read and fail the check below too.
        EXPECT_LT(std::find(names.begin(), names.end(), "grLfbReadRegion"), std::find(names.begin(), names.end(), "GetDC"));
        // GDI is done with the bitmap before the runtime writes into it.
        EXPECT_LT(std::find(names.begin(), names.end(), "GdiFlush"),
                  std::find(names.begin(), names.end(), "grLfbReadRegion"));
    }
    const FakeCall blit = callsNamed("BitBlt")[0];
    // The logged GetDC carries the handle it gave out as its second argument, so the blit's target
    // is compared with the very DC taken for this frame.
    EXPECT_EQ(blit.arguments, (Words{callsNamed("GetDC")[0].arguments[1], 0, 0, word(width), word(height),
                                     word(windowState.surface->memoryDC()), 0, 0, SRCCOPY}));
    EXPECT_EQ(names.back(), "ReleaseDC");
    EXPECT_EQ(fake.liveObjects.count(callsNamed("GetDC")[0].arguments[1]), 0u) << "the window DC was not given back";
}

TEST_F(FramePresentationTest, FullScreenSwapIsTheBoardsOwn)
{
    const Arrangement cases[] = {
        {"full screen", [] { open(nullptr); }},
        {"full screen with an earlier surface still held", [] {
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
    std::uint32_t stride;
    std::uint32_t destinationRow;
};

// In the first case the client shows the last 300 of 384 rows, so reading starts at row 384 - 300
// = 84. In the second, 637 pixels are padded to 640, which makes the stride 1280 bytes where the
// pixels alone take 1274.
const SwapCase kSwapCases[] = {
    {"384-row rule", 512, 384, 512, 300, 1, 84, 84, 512, 300, 1024, 0},
    {"width not a multiple of 4", 640, 480, 637, 400, 0, 0, 0, 637, 400, 1280, 0},
    {"client the board's size", 640, 480, 640, 480, 0, 0, 0, 640, 480, 1280, 0},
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
        // Taken before the swap and used after it, so the swap must read into the memory the open
        // made, not into a new bitmap.
        auto* pixels = reinterpret_cast<unsigned char*>(windowState.surface->pixels());
        ASSERT_NE(pixels, nullptr);
        fake.calls.clear();

        grBufferSwap(5);

        expectOneFrameShownAtItsOwnSize(1, sample.clientWidth, sample.clientHeight);
        EXPECT_EQ(callsNamed("grLfbReadRegion")[0].arguments,
                  (Words{1, 0, sample.sourceY, sample.width, sample.height, sample.stride,
                         word(pixels + sample.destinationRow * sample.stride)}));
        EXPECT_EQ(fake.readViolations, 0);

        // Bitmap row r shows board row r + readOffsetY; rows and columns with
        // no board pixel behind them stay as they were.
        int wrong = 0;
        for (LONG row = 0; row < sample.clientHeight; ++row) {
            auto* line = reinterpret_cast<const std::uint16_t*>(pixels + row * sample.stride);
            // Walks the whole stride, padding included: with 637 pixels in a row of 640, columns
            // 637 to 639 must still hold 0.
            for (LONG column = 0; column < static_cast<LONG>(sample.stride / 2); ++column) {
                LONG boardRow = row + sample.readOffsetY;
                bool onBoard = column < static_cast<LONG>(sample.width) && boardRow >= 0 &&
                               boardRow < static_cast<LONG>(sample.boardHeight);
                std::uint16_t expected = onBoard ? boardPixel(column, boardRow) : 0;
                // The count rises only on a mismatch, because && skips it otherwise. The first
                // three are reported one by one, so a wholly wrong picture does not flood the
                // output.
                if (line[column] != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "bitmap (" << column << "," << row << ") holds " << line[column]
                                  << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

struct LargerClientCase {
    const char* what;
    std::uint32_t boardWidth;
    std::uint32_t boardHeight;
    LONG clientWidth;
    LONG clientHeight;
    std::uint32_t origin;
    // The frame, read from row 0 of the back buffer, and where it is shown.
    LONG frameWidth;
    LONG frameHeight;
    std::uint32_t sourceY;
    PictureRect picture;
};

const LargerClientCase kLargerClientCases[] = {
    {"a desktop-sized popup around the screen", 640, 480, 1920, 1080, 0, 640, 480, 0, {240, 0, 1440, 1080}},
    {"twice the screen", 640, 480, 1280, 960, 0, 640, 480, 0, {0, 0, 1280, 960}},
    {"three times the screen", 640, 480, 1920, 1440, 0, 640, 480, 0, {0, 0, 1920, 1440}},
    {"wider only", 640, 480, 700, 300, 0, 640, 300, 0, {30, 0, 640, 300}},
    {"taller only", 640, 480, 600, 500, 0, 600, 480, 0, {0, 10, 600, 480}},
    {"384-row lower-left screen, taller client", 512, 384, 512, 400, 1, 512, 384, 0, {0, 8, 512, 384}},
    {"384-row lower-left screen, larger client", 512, 384, 1024, 768, 1, 512, 384, 0, {0, 0, 1024, 768}},
};

TEST_F(FramePresentationTest, ClientLargerThanTheScreenShowsAllOfItScaledToFit)
{
    for (const LargerClientCase& sample : kLargerClientCases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fake.screenWidth = sample.boardWidth;
        fake.screenHeight = sample.boardHeight;
        ASSERT_EQ(openWindowed(sample.clientWidth, sample.clientHeight, sample.origin), 1u);
        EXPECT_EQ(windowState.frameWidth, sample.frameWidth);
        EXPECT_EQ(windowState.frameHeight, sample.frameHeight);
        auto* pixels = reinterpret_cast<unsigned char*>(windowState.surface->pixels());
        ASSERT_NE(pixels, nullptr);
        fake.calls.clear();

        grBufferSwap(0);

        std::uint32_t stride = static_cast<std::uint32_t>(windowState.surface->rowStride());
        ASSERT_EQ(countCalls("grLfbReadRegion"), 1);
        EXPECT_EQ(callsNamed("grLfbReadRegion")[0].arguments,
                  (Words{1, 0, sample.sourceY, word(sample.frameWidth), word(sample.frameHeight), stride,
                         word(pixels)}));
        EXPECT_EQ(fake.readViolations, 0);
        ASSERT_EQ(countCalls("StretchBlt"), 1);
        const PictureRect& shown = sample.picture;
        EXPECT_EQ(callsNamed("StretchBlt")[0].arguments,
                  (Words{callsNamed("GetDC")[0].arguments[1], word(shown.x), word(shown.y), word(shown.width),
                         word(shown.height), word(windowState.surface->memoryDC()), 0, 0, word(sample.frameWidth),
                         word(sample.frameHeight), SRCCOPY, COLORONCOLOR}));
        // The bands, and only they, are painted black.
        LONG banded = 0;
        for (const FakeCall& band : callsNamed("PatBlt")) {
            banded += static_cast<LONG>(band.arguments[3] * band.arguments[4]);
        }
        EXPECT_EQ(banded, sample.clientWidth * sample.clientHeight - shown.width * shown.height);
    }
}

TEST_F(FramePresentationTest, ABitmapForANewDepthThatCannotBeMadeLeavesTheOldOneShowingTheFrames)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(1);
    ASSERT_TRUE(windowState.surface->truecolour());
    // The display starts at 24 bits, so the surface is truecolour. The display then turns 16-bit
    // while new bitmaps are refused, and this handle must survive.
    HBITMAP held = windowState.surface->bitmap();
    fake.dibFails = true;
    fake.bitsPerPixel = 16;
    fake.calls.clear();

    // The first swap at the new depth is run outside the checked log. The one after it must be an
    // ordinary frame again, with one read and one blit from the old bitmap.
    grBufferSwap(1);
    fake.calls.clear();
    grBufferSwap(1);

    EXPECT_EQ(windowState.surface->bitmap(), held);
    EXPECT_TRUE(windowState.surface->truecolour());
    expectOneFrameShownAtItsOwnSize(1, 320, 200);
    EXPECT_EQ(fake.readViolations, 0);
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(FramePresentationTest, ABoardWithNoScreenLeavesNothingToShowSoTheOpenStaysFullScreen)
{
    fake.screenWidth = 0;
    fake.screenHeight = 0;
    // The open itself still succeeds; it just does not become windowed. That is why the swap
    // further down must reach the runtime's own grBufferSwap and read nothing back.
    ASSERT_EQ(openWindowed(320, 200), 1u);
    EXPECT_FALSE(windowState.windowed);
    EXPECT_EQ(countCalls("grSstControl"), 0) << "the board's own output was switched off";
    fake.calls.clear();

    grBufferSwap(1);

    EXPECT_EQ(countCalls("grBufferSwap"), 1);
    EXPECT_EQ(countCalls("grLfbReadRegion"), 0);
    EXPECT_EQ(fake.readViolations, 0);
}

// What the window's bitmap holds, byte for byte.
std::vector<unsigned char> bitmapBytes()
{
    // at() throws for a handle with no live memory, so a deleted bitmap fails the test at once.
    // The bytes are copied out, and later swaps cannot alter the snapshot.
    const FakeDibMemory& memory = fake.dibMemory.at(word(windowState.surface->bitmap()));
    return std::vector<unsigned char>(memory.bytes.get(), memory.bytes.get() + memory.size);
}

TEST_F(FramePresentationTest, FailedReadShowsThePreviousPictureUnchanged)
{
    for (int bits : {16, 32}) {
        for (bool gamma : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << (gamma ? "gamma" : "raw"));
            startAfresh();
            fake.bitsPerPixel = bits;
            if (gamma) {
                // The board is queried before the open. The assertion after the open confirms that
                // gamma tables exist in this case and not in the raw one.
                queryBoard(oneBoardQuery(0, 2));  // a Voodoo Graphics
            }
            ASSERT_EQ(openWindowed(64, 48), 1u);
            ASSERT_EQ(windowGammaTables() != nullptr, gamma);
            grBufferSwap(1);
            std::vector<unsigned char> previous = bitmapBytes();
            // From here the fake read returns 0 and writes nothing, so the surface's pixels still
            // hold the frame of the good swap.
            fake.readFails = true;

            // Repeated, because a picture made by converting its own earlier result would drift a
            // little further with each failed read. All three must match the snapshot byte for
            // byte.
            for (int swap = 0; swap < 3; ++swap) {
                fake.calls.clear();
                grBufferSwap(1);
                expectOneFrameShownAtItsOwnSize(1, 64, 48);
                EXPECT_TRUE(bitmapBytes() == previous) << "swap " << swap << " changed the picture";
            }
        }
    }
}

// What the board delivered stays held, exactly as read, whatever picture is
// made of it: a repaint at another size, a display change or a write into
// the frame starts from it.
TEST_F(FramePresentationTest, TheFrameStaysHeldAsReadAtEveryDepthRawAndThroughTheGamma)
{
    for (int bits : {16, 24, 8}) {
        for (bool gamma : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << (gamma ? "gamma" : "raw"));
            startAfresh();
            fake.bitsPerPixel = bits;
            fake.paletteDevice = bits == 8;
            if (gamma) {
                queryBoard(oneBoardQuery(0, 2));  // a Voodoo Graphics
            }
            ASSERT_EQ(openWindowed(64, 48), 1u);
            // The second swap reads over a frame already held and shown. Both rounds compare the
            // 16-bit pixels with the board, so a gamma applied in place to the held frame would
            // show as wrong values.
            for (int swap = 0; swap < 2; ++swap) {
                grBufferSwap(1);
                const std::uint16_t* frame = windowState.surface->pixels();
                ASSERT_NE(frame, nullptr);
                // The stride is in bytes and the frame has two bytes a pixel, so half of it is the
                // distance between rows in pixels.
                std::int32_t rowPixels = windowState.surface->rowStride() / 2;
                int wrong = 0;
                for (int y = 0; y < 48; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        wrong += frame[y * rowPixels + x] != boardPixel(x, y) ? 1 : 0;
                    }
                }
                EXPECT_EQ(wrong, 0) << "swap " << swap;
            }
            // And the picture is made from it: through the gamma, not the raw frame.
            const auto* shown = fake.dibMemory.at(word(windowState.surface->bitmap())).bytes.get();
            // Compares the first row, 64 pixels of two bytes. At other depths the picture has
            // another pixel format, so the comparison is skipped and the answer is false. At 16
            // bits the two must match without gamma and differ with it.
            bool pictureIsTheRawFrame =
                bits == 16 && std::equal(shown, shown + 64 * 2, reinterpret_cast<const unsigned char*>(
                                                                    windowState.surface->pixels()));
            EXPECT_EQ(pictureIsTheRawFrame, bits == 16 && !gamma);
        }
    }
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

        // With no surface the swap may not touch GDI, read the board or even pass grBufferSwap on
        // to the runtime.
        grBufferSwap(1);

        // The message, with its calls[0], is evaluated only when the check fails, that is when the
        // log has at least one entry.
        EXPECT_TRUE(fake.calls.empty()) << fake.calls.size() << " calls, first " << fake.calls[0].name;
    }
}

struct ScaledCase {
    const char* what;
    LONG clientWidth;
    LONG clientHeight;
    PictureRect picture;  // where the 320 x 200 frame lands
};

const ScaledCase kScaledCases[] = {
    {"twice the frame", 640, 400, {0, 0, 640, 400}},
    {"wider: bands left and right", 800, 400, {80, 0, 640, 400}},
    {"taller: bands above and below", 320, 400, {0, 100, 320, 200}},
    {"one column more", 321, 200, {0, 0, 320, 200}},
    {"smaller, odd bands", 161, 50, {40, 0, 80, 50}},
    {"smaller", 160, 101, {0, 0, 160, 100}},
    {"maximised on a wide screen", 1920, 1017, {146, 0, 1627, 1017}},
    // 62.5 and 100.8 pixels: rounded, not cut.
    {"square: a half rounds up", 100, 100, {0, 18, 100, 63}},
    {"wide and low: rounded up", 1000, 63, {449, 0, 101, 63}},
};

// The client area as the swap painted it: how many times each pixel was
// drawn, and whether by the picture.
struct Coverage {
    LONG width;
    LONG height;
    std::vector<int> times;
    std::vector<bool> picture;

    // Clips the rectangle to the client before counting, so a part outside leaves no trace here
    // and has to be checked by the caller. Each covered pixel gains 1, and picture keeps what
    // painted it last.
    void paint(LONG x, LONG y, LONG w, LONG h, bool isPicture)
    {
        for (LONG row = std::max(y, 0L); row < std::min(y + h, height); ++row) {
            for (LONG column = std::max(x, 0L); column < std::min(x + w, width); ++column) {
                ++times[row * width + column];
                picture[row * width + column] = isPicture;
            }
        }
    }
};

TEST_F(FramePresentationTest, ResizedWindowShowsTheFrameScaledToFitWithBlackBands)
{
    for (const ScaledCase& sample : kScaledCases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        ASSERT_EQ(openWindowed(320, 200), 1u);
        fake.clientRect = RECT{0, 0, sample.clientWidth, sample.clientHeight};
        fake.calls.clear();

        grBufferSwap(1);

        // The read is the frame taken at the open, whatever the window's size now.
        ASSERT_EQ(countCalls("grLfbReadRegion"), 1);
        EXPECT_EQ(callsNamed("grLfbReadRegion")[0].arguments,
                  (Words{1, 0, 0, 320, 200, 640, word(windowState.surface->pixels())}));
        EXPECT_EQ(countCalls("BitBlt"), 0);
        ASSERT_EQ(countCalls("StretchBlt"), 1);
        std::uintptr_t target = callsNamed("GetDC").at(0).arguments[1];
        const FakeCall stretch = callsNamed("StretchBlt")[0];
        const PictureRect& expected = sample.picture;
        EXPECT_EQ(stretch.arguments, (Words{target, word(expected.x), word(expected.y), word(expected.width),
                                            word(expected.height), word(windowState.surface->memoryDC()), 0, 0, 320,
                                            200, SRCCOPY, COLORONCOLOR}));

        // Picture and black bands cover the client area once, nothing outside it.
        Coverage coverage{sample.clientWidth, sample.clientHeight,
                          std::vector<int>(sample.clientWidth * sample.clientHeight),
                          std::vector<bool>(sample.clientWidth * sample.clientHeight)};
        coverage.paint(expected.x, expected.y, expected.width, expected.height, true);
        for (const FakeCall& band : callsNamed("PatBlt")) {
            EXPECT_EQ(band.arguments[0], target);
            EXPECT_EQ(band.arguments[5], static_cast<std::uintptr_t>(BLACKNESS));
            auto x = static_cast<LONG>(band.arguments[1]);
            auto y = static_cast<LONG>(band.arguments[2]);
            auto w = static_cast<LONG>(band.arguments[3]);
            auto h = static_cast<LONG>(band.arguments[4]);
            EXPECT_TRUE(x >= 0 && y >= 0 && w > 0 && h > 0 && x + w <= sample.clientWidth &&
                        y + h <= sample.clientHeight)
                << "band " << x << "," << y << " " << w << "x" << h;
            coverage.paint(x, y, w, h, false);
        }
        EXPECT_EQ(std::count(coverage.times.begin(), coverage.times.end(), 1),
                  static_cast<long>(coverage.times.size()))
            << "pixels painted other than once";
        EXPECT_EQ(fake.calls.back().name, "ReleaseDC");
        EXPECT_EQ(fake.liveObjects.size(), 2u);
    }
}

TEST_F(FramePresentationTest, ScaledFramesHandTheOwnDCBackWithItsPaletteAndStretchMode)
{
    // A palette other than the stock one, so that selecting the stock palette back instead of the
    // application's would be caught.
    const std::uintptr_t kApplicationPalette = 0xE0;
    fake.ownDC = true;
    fake.dcState[kOwnDC] = FakeDcState{kApplicationPalette, HALFTONE};
    ASSERT_EQ(openWindowed(320, 200), 1u);
    // The height stays 200, so the picture keeps 320 x 200 throughout and the wider clients add
    // bands: 160 on each side at 640, 90 at 500. Ending at 320 again checks the way back as well.
    for (LONG width : {320, 640, 500, 320}) {
        SCOPED_TRACE(testing::Message() << "client " << width << " wide");
        fake.clientRect = RECT{0, 0, width, 200};
        fake.calls.clear();

        grBufferSwap(1);

        EXPECT_EQ(countCalls("BitBlt") + countCalls("StretchBlt"), 1);
        EXPECT_EQ(fake.dcState[kOwnDC].palette, kApplicationPalette);
        EXPECT_EQ(fake.dcState[kOwnDC].stretchMode, HALFTONE);
    }
}

TEST_F(FramePresentationTest, EmptyOrVanishedClientShowsNothingUntilItIsBack)
{
    struct Case {
        const char* what;
        RECT client;
        bool fails;
    };
    const Case cases[] = {
        {"minimised", {0, 0, 0, 0}, false},
        {"no width", {0, 0, 0, 200}, false},
        {"no height", {0, 0, 320, 0}, false},
        {"window gone", {0, 0, 320, 200}, true},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        ASSERT_EQ(openWindowed(320, 200), 1u);
        fake.clientRect = sample.client;
        fake.clientRectFails = sample.fails;
        fake.calls.clear();

        grBufferSwap(1);

        EXPECT_EQ(callNames(), (Names{"GetClientRect"}));

        // Restored to another size: the frame is read and shown again.
        fake.clientRect = RECT{0, 0, 400, 250};
        fake.clientRectFails = false;
        fake.calls.clear();
        grBufferSwap(1);
        EXPECT_EQ(countCalls("grLfbReadRegion"), 1);
        EXPECT_EQ(countCalls("StretchBlt"), 1);
    }
}

TEST(ClampedReadRegion, KeepsInsideBothTheScreenAndTheFrame)
{
    struct Case {
        WindowState state;  // windowed, frame width, height, readOffsetY, surface, screen width, height
        ReadRegion region;  // sourceY, destinationRow, width, height
    };
    const Case cases[] = {
        {{true, 512, 300, 84, nullptr, 512, 384, false}, {84, 0, 512, 300}},
        {{true, 512, 400, -16, nullptr, 512, 384, false}, {0, 16, 512, 384}},
        {{true, 800, 600, 0, nullptr, 640, 480, false}, {0, 0, 640, 480}},
        {{true, 512, 0, 384, nullptr, 512, 384, false}, {384, 0, 0, 0}},
        {{true, 512, 500, -500, nullptr, 512, 384, false}, {0, 500, 0, 0}},
        {{true, 0, 300, 0, nullptr, 640, 480, false}, {0, 0, 0, 0}},
    };
    for (const Case& sample : cases) {
        const WindowState& s = sample.state;
        SCOPED_TRACE(testing::Message() << "frame " << s.frameWidth << "x" << s.frameHeight << " offset "
                                        << s.readOffsetY << " screen " << s.screenWidth << "x" << s.screenHeight);
        ReadRegion region = clampedReadRegion(s);
        EXPECT_EQ(region.width, sample.region.width);
        EXPECT_EQ(region.height, sample.region.height);
        if (sample.region.height > 0) {
            EXPECT_EQ(region.sourceY, sample.region.sourceY);
            EXPECT_EQ(region.destinationRow, sample.region.destinationRow);
        }
    }
}

}  // namespace
