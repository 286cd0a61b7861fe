#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "picture_placement.h"
#include "window_gamma.h"
#include "windowed_fixture.h"

namespace {

using BufferSwapTest = WindowedTest;
using Names = std::vector<std::string>;
using Words = std::vector<std::uintptr_t>;

// What every shown frame does: at most one read, before the window's DC is
// taken; one 1:1 blit of the frame at the top-left; the DC given back last.
void expectOneFrameShownAtItsOwnSize(int reads, LONG width, LONG height)
{
    Names names = callNames();
    EXPECT_EQ(countCalls("grLfbReadRegion"), reads);
    EXPECT_EQ(countCalls("StretchBlt"), 0);
    EXPECT_EQ(countCalls("PatBlt"), 0);
    ASSERT_EQ(countCalls("GetDC"), 1);
    ASSERT_EQ(countCalls("BitBlt"), 1);
    if (reads > 0) {
        EXPECT_LT(std::find(names.begin(), names.end(), "grLfbReadRegion"), std::find(names.begin(), names.end(), "GetDC"));
        // GDI is done with the bitmap before the runtime writes into it.
        EXPECT_LT(std::find(names.begin(), names.end(), "GdiFlush"),
                  std::find(names.begin(), names.end(), "grLfbReadRegion"));
    }
    const FakeCall blit = callsNamed("BitBlt")[0];
    EXPECT_EQ(blit.arguments, (Words{callsNamed("GetDC")[0].arguments[1], 0, 0, word(width), word(height),
                                     word(windowState.surface->memoryDC()), 0, 0, SRCCOPY}));
    EXPECT_EQ(names.back(), "ReleaseDC");
    EXPECT_EQ(fake.liveObjects.count(callsNamed("GetDC")[0].arguments[1]), 0u) << "the window DC was not given back";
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

const SwapCase kSwapCases[] = {
    {"384-row rule", 512, 384, 512, 300, 1, 84, 84, 512, 300, 1024, 0},
    {"width not a multiple of 4", 640, 480, 637, 400, 0, 0, 0, 637, 400, 1280, 0},
    {"client the board's size", 640, 480, 640, 480, 0, 0, 0, 640, 480, 1280, 0},
};

TEST_F(BufferSwapTest, WindowedSwapReadsTheVisibleRegionIntoTheBitmapThenBlitsIt)
{
    for (const SwapCase& sample : kSwapCases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fake.screenWidth = sample.boardWidth;
        fake.screenHeight = sample.boardHeight;
        ASSERT_EQ(openWindowed(sample.clientWidth, sample.clientHeight, sample.origin), 1u);
        EXPECT_EQ(windowState.readOffsetY, sample.readOffsetY);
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
            for (LONG column = 0; column < static_cast<LONG>(sample.stride / 2); ++column) {
                LONG boardRow = row + sample.readOffsetY;
                bool onBoard = column < static_cast<LONG>(sample.width) && boardRow >= 0 &&
                               boardRow < static_cast<LONG>(sample.boardHeight);
                std::uint16_t expected = onBoard ? boardPixel(column, boardRow) : 0;
                if (line[column] != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "bitmap (" << column << "," << row << ") holds " << line[column]
                                  << ", expected " << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(BufferSwapTest, ABitmapForANewDepthThatCannotBeMadeLeavesTheOldOneShowingTheFrames)
{
    ASSERT_EQ(openWindowed(320, 200), 1u);
    grBufferSwap(1);
    ASSERT_TRUE(windowState.surface->truecolour());
    HBITMAP held = windowState.surface->bitmap();
    fake.dibFails = true;
    fake.bitsPerPixel = 16;
    fake.calls.clear();

    grBufferSwap(1);
    fake.calls.clear();
    grBufferSwap(1);

    EXPECT_EQ(windowState.surface->bitmap(), held);
    EXPECT_TRUE(windowState.surface->truecolour());
    expectOneFrameShownAtItsOwnSize(1, 320, 200);
    EXPECT_EQ(fake.readViolations, 0);
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(BufferSwapTest, ABoardWithNoScreenLeavesNothingToShowSoTheOpenStaysFullScreen)
{
    fake.screenWidth = 0;
    fake.screenHeight = 0;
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
    const FakeDibMemory& memory = fake.dibMemory.at(word(windowState.surface->bitmap()));
    return std::vector<unsigned char>(memory.bytes.get(), memory.bytes.get() + memory.size);
}

TEST_F(BufferSwapTest, FailedReadShowsThePreviousPictureUnchanged)
{
    for (int bits : {16, 32}) {
        for (bool gamma : {false, true}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << (gamma ? "gamma" : "raw"));
            startAfresh();
            fake.bitsPerPixel = bits;
            if (gamma) {
                queryBoard(oneBoardQuery(0, 2));  // a Voodoo Graphics
            }
            ASSERT_EQ(openWindowed(64, 48), 1u);
            ASSERT_EQ(windowGammaTables() != nullptr, gamma);
            grBufferSwap(1);
            std::vector<unsigned char> previous = bitmapBytes();
            fake.readFails = true;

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
TEST_F(BufferSwapTest, TheFrameStaysHeldAsReadAtEveryDepthRawAndThroughTheGamma)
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
            for (int swap = 0; swap < 2; ++swap) {
                grBufferSwap(1);
                const std::uint16_t* frame = windowState.surface->pixels();
                ASSERT_NE(frame, nullptr);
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
            bool pictureIsTheRawFrame =
                bits == 16 && std::equal(shown, shown + 64 * 2, reinterpret_cast<const unsigned char*>(
                                                                    windowState.surface->pixels()));
            EXPECT_EQ(pictureIsTheRawFrame, bits == 16 && !gamma);
        }
    }
}

TEST_F(BufferSwapTest, WindowedWithoutSurfaceDoesNothing)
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

        EXPECT_TRUE(fake.calls.empty()) << fake.calls.size() << " calls, first " << fake.calls[0].name;
    }
}

// The client area as the swap painted it: how many times each pixel was
// drawn, and whether by the picture.
struct Coverage {
    LONG width;
    LONG height;
    std::vector<int> times;
    std::vector<bool> picture;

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

// The frame index nearest the centre of picture index i.
LONG nearestFrameIndex(LONG i, LONG pictureSize, LONG frameSize)
{
    return static_cast<LONG>((2LL * i + 1) * frameSize / (2LL * pictureSize));
}

// Picture pixels of the scaled bitmap that are not the frame picture's pixel
// nearest their centre.
int wrongScaledPixels(const WindowSurface& surface)
{
    const ScaledPicture& scaled = surface.scaledPicture();
    LONG frameWidth = surface.rectangle().right;
    LONG frameHeight = surface.rectangle().bottom;
    std::size_t bytes = scaled.bitCount / 8;
    const unsigned char* frame = fake.dibMemory.at(word(surface.bitmap())).bytes.get();
    const unsigned char* picture = fake.dibMemory.at(word(scaled.bitmap)).bytes.get();
    int wrong = 0;
    for (LONG y = 0; y < scaled.height; ++y) {
        for (LONG x = 0; x < scaled.width; ++x) {
            LONG frameX = nearestFrameIndex(x, scaled.width, frameWidth);
            LONG frameY = nearestFrameIndex(y, scaled.height, frameHeight);
            const unsigned char* shown = picture + (y * bitmapRowPixels(scaled.width) + x) * bytes;
            const unsigned char* expected = frame + (frameY * bitmapRowPixels(frameWidth) + frameX) * bytes;
            if (std::memcmp(shown, expected, bytes) != 0 && ++wrong <= 3) {
                ADD_FAILURE() << "picture (" << x << "," << y << ") is not frame (" << frameX << "," << frameY << ")";
            }
        }
    }
    return wrong;
}

struct ScaledFrameCase {
    const char* what;
    std::uint32_t boardWidth;
    std::uint32_t boardHeight;
    std::uint32_t origin;
    LONG openWidth;  // the client at the open, which sets the frame
    LONG openHeight;
    LONG clientWidth;  // the client at the swap
    LONG clientHeight;
    LONG frameWidth;  // read from row 0 of the back buffer
    LONG frameHeight;
    PictureRect picture;  // where it is shown
};

const ScaledFrameCase kScaledFrameCases[] = {
    // Larger than the board's screen from the open.
    {"a desktop-sized popup around the screen", 640, 480, 0, 1920, 1080, 1920, 1080, 640, 480, {240, 0, 1440, 1080}},
    {"twice the screen", 640, 480, 0, 1280, 960, 1280, 960, 640, 480, {0, 0, 1280, 960}},
    {"three times the screen", 640, 480, 0, 1920, 1440, 1920, 1440, 640, 480, {0, 0, 1920, 1440}},
    {"wider only: the frame 1:1 between bands", 640, 480, 0, 700, 300, 700, 300, 640, 300, {30, 0, 640, 300}},
    {"taller only", 640, 480, 0, 600, 500, 600, 500, 600, 480, {0, 10, 600, 480}},
    {"384-row lower-left screen, taller client", 512, 384, 1, 512, 400, 512, 400, 512, 384, {0, 8, 512, 384}},
    {"384-row lower-left screen, larger client", 512, 384, 1, 1024, 768, 1024, 768, 512, 384, {0, 0, 1024, 768}},
    // Resized after an open at 320 x 200.
    {"twice the frame", 640, 480, 0, 320, 200, 640, 400, 320, 200, {0, 0, 640, 400}},
    {"wider: bands left and right", 640, 480, 0, 320, 200, 800, 400, 320, 200, {80, 0, 640, 400}},
    {"taller: bands above and below", 640, 480, 0, 320, 200, 320, 400, 320, 200, {0, 100, 320, 200}},
    {"one column more", 640, 480, 0, 320, 200, 321, 200, 320, 200, {0, 0, 320, 200}},
    {"2.25 times", 640, 480, 0, 320, 200, 720, 450, 320, 200, {0, 0, 720, 450}},
    {"smaller, odd bands", 640, 480, 0, 320, 200, 161, 50, 320, 200, {40, 0, 80, 50}},
    {"smaller", 640, 480, 0, 320, 200, 160, 101, 320, 200, {0, 0, 160, 100}},
    {"three quarters", 640, 480, 0, 320, 200, 240, 150, 320, 200, {0, 0, 240, 150}},
    {"maximised on a wide screen", 640, 480, 0, 320, 200, 1920, 1017, 320, 200, {146, 0, 1627, 1017}},
    // 62.5 and 100.8 pixels: rounded, not cut.
    {"square: a half rounds up", 640, 480, 0, 320, 200, 100, 100, 320, 200, {0, 18, 100, 63}},
    {"wide and low: rounded up", 640, 480, 0, 320, 200, 1000, 63, 320, 200, {449, 0, 101, 63}},
};

// Ours: a bitmap of the picture's size, each pixel the frame pixel nearest
// its centre, blitted 1:1 (the frame itself where the picture is its size).
// Where that bitmap cannot be made: GDI's stretch of the frame, as before,
// with the DC's stretch mode given back. Either way the bands, and only
// they, are black, and nothing else is held.
TEST_F(BufferSwapTest, AClientOfAnotherSizeShowsTheFrameScaledToFitWithBlackBands)
{
    for (const ScaledFrameCase& sample : kScaledFrameCases) {
        for (int bits : {24, 16}) {
            for (bool refused : {false, true}) {
                SCOPED_TRACE(testing::Message() << sample.what << ", " << bits << " bits"
                                                << (refused ? ", no bitmap for the scaled picture" : ""));
                startAfresh();
                fake.bitsPerPixel = bits;
                fake.ownDC = true;
                fake.dcState[kOwnDC] = FakeDcState{kStockPalette, HALFTONE};
                fake.screenWidth = sample.boardWidth;
                fake.screenHeight = sample.boardHeight;
                ASSERT_EQ(openWindowed(sample.openWidth, sample.openHeight, sample.origin), 1u);
                ASSERT_EQ(windowState.frameWidth, sample.frameWidth);
                ASSERT_EQ(windowState.frameHeight, sample.frameHeight);
                fake.clientRect = RECT{0, 0, sample.clientWidth, sample.clientHeight};
                fake.dibFails = refused;
                fake.calls.clear();

                grBufferSwap(1);

                ASSERT_EQ(countCalls("grLfbReadRegion"), 1);
                EXPECT_EQ(callsNamed("grLfbReadRegion")[0].arguments,
                          (Words{1, 0, 0, word(sample.frameWidth), word(sample.frameHeight),
                                 word(windowState.surface->rowStride()), word(windowState.surface->pixels())}));
                EXPECT_EQ(fake.readViolations, 0);
                const PictureRect& expected = sample.picture;
                bool frameSized = expected.width == sample.frameWidth && expected.height == sample.frameHeight;
                const ScaledPicture& scaled = windowState.surface->scaledPicture();
                if (frameSized || !refused) {
                    EXPECT_EQ(countCalls("StretchBlt"), 0);
                    ASSERT_EQ(countCalls("BitBlt"), 1);
                    HDC source = frameSized ? windowState.surface->memoryDC() : scaled.memoryDC;
                    EXPECT_EQ(callsNamed("BitBlt")[0].arguments,
                              (Words{kOwnDC, word(expected.x), word(expected.y), word(expected.width),
                                     word(expected.height), word(source), 0, 0, SRCCOPY}));
                } else {
                    EXPECT_EQ(countCalls("BitBlt"), 0);
                    ASSERT_EQ(countCalls("StretchBlt"), 1);
                    EXPECT_EQ(callsNamed("StretchBlt")[0].arguments,
                              (Words{kOwnDC, word(expected.x), word(expected.y), word(expected.width),
                                     word(expected.height), word(windowState.surface->memoryDC()), 0, 0,
                                     word(sample.frameWidth), word(sample.frameHeight), SRCCOPY, COLORONCOLOR}));
                }
                bool ours = !frameSized && !refused;
                EXPECT_EQ(scaled.bitmap != nullptr, ours);
                if (ours) {
                    EXPECT_EQ(scaled.width, expected.width);
                    EXPECT_EQ(scaled.height, expected.height);
                    EXPECT_EQ(scaled.bitCount, bits == 16 ? 16 : 32);
                    EXPECT_EQ(wrongScaledPixels(*windowState.surface), 0);
                }
                EXPECT_EQ(fake.dcState[kOwnDC].stretchMode, HALFTONE);

                // Picture and black bands cover the client area once, nothing outside it.
                Coverage coverage{sample.clientWidth, sample.clientHeight,
                                  std::vector<int>(sample.clientWidth * sample.clientHeight),
                                  std::vector<bool>(sample.clientWidth * sample.clientHeight)};
                coverage.paint(expected.x, expected.y, expected.width, expected.height, true);
                for (const FakeCall& band : callsNamed("PatBlt")) {
                    EXPECT_EQ(band.arguments[0], kOwnDC);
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
                EXPECT_EQ(fake.liveObjects.size(), ours ? 4u : 2u);

                // A refused size is not asked for again at every frame.
                fake.calls.clear();
                grBufferSwap(1);
                EXPECT_EQ(countCalls("CreateDIBSection"), 0);
                grSstWinClose();
                EXPECT_TRUE(fake.liveObjects.empty());
                EXPECT_EQ(fake.strayDeletions, 0);
            }
        }
    }
}

// A repaint at the size of the scaled picture held blits it again, as it
// is; one at a new size scales the held frame anew, with no read; back at
// the frame's size the scaled picture is given back. A new frame at the
// same size scales its rows into the bitmap held. A display change of depth
// makes it anew in the new format.
TEST_F(BufferSwapTest, TheScaledPictureIsMadeAgainOnlyForANewSizeANewFrameOrANewDepth)
{
    for (int bits : {24, 16, 8}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        startAfresh();
        fake.bitsPerPixel = bits;
        fake.paletteDevice = bits == 8;
        ASSERT_EQ(openWindowed(320, 200), 1u);
        fake.clientRect = RECT{0, 0, 640, 400};
        grBufferSwap(1);
        const ScaledPicture& scaled = windowState.surface->scaledPicture();
        ASSERT_NE(scaled.bitmap, nullptr);
        HDC heldDC = scaled.memoryDC;
        FakeDibMemory& held = fake.dibMemory.at(word(scaled.bitmap));
        std::memset(held.bytes.get(), 0x5A, held.size);  // a mark a rescale would overwrite

        fake.calls.clear();
        showHeldFrame(kWindow);
        ASSERT_EQ(countCalls("BitBlt"), 1);
        EXPECT_EQ(callsNamed("BitBlt")[0].arguments[5], word(heldDC));
        EXPECT_EQ(countCalls("CreateDIBSection"), 0);
        EXPECT_EQ(held.bytes[held.size / 2], 0x5A) << "the same size scaled again";

        fake.calls.clear();
        grBufferSwap(1);
        EXPECT_EQ(countCalls("CreateDIBSection"), 0);
        EXPECT_EQ(scaled.memoryDC, heldDC);
        EXPECT_EQ(wrongScaledPixels(*windowState.surface), 0) << "the new frame not scaled";

        fake.calls.clear();
        fake.clientRect = RECT{0, 0, 500, 250};
        showHeldFrame(kWindow);
        EXPECT_EQ(countCalls("grLfbReadRegion"), 0);
        EXPECT_EQ(scaled.width, 400);
        EXPECT_EQ(scaled.height, 250);
        EXPECT_EQ(fake.liveObjects.count(word(heldDC)), 0u) << "the old size's picture kept";
        EXPECT_EQ(wrongScaledPixels(*windowState.surface), 0);

        // The display turns 16-bit, or back from it: the scaled picture follows.
        fake.bitsPerPixel = bits == 16 ? 32 : 16;
        fake.paletteDevice = false;
        followDisplayChange(kWindow);
        fake.calls.clear();
        showHeldFrame(kWindow);
        ASSERT_NE(scaled.bitmap, nullptr);
        EXPECT_EQ(scaled.bitCount, fake.bitsPerPixel == 16 ? 16 : 32);
        EXPECT_EQ(countCalls("grLfbReadRegion"), 0);
        EXPECT_EQ(wrongScaledPixels(*windowState.surface), 0);

        fake.clientRect = RECT{0, 0, 320, 200};
        showHeldFrame(kWindow);
        EXPECT_EQ(scaled.bitmap, nullptr);
        // The surface's DC and bitmap, and a palette display's palette.
        EXPECT_EQ(fake.liveObjects.size(), bits == 8 ? 3u : 2u);
        grSstWinClose();
        EXPECT_TRUE(fake.liveObjects.empty());
        EXPECT_EQ(fake.strayDeletions, 0);
    }
}

TEST_F(BufferSwapTest, ScaledFramesHandTheOwnDCBackWithItsPaletteAndStretchMode)
{
    const std::uintptr_t kApplicationPalette = 0xE0;
    fake.ownDC = true;
    fake.dcState[kOwnDC] = FakeDcState{kApplicationPalette, HALFTONE};
    ASSERT_EQ(openWindowed(320, 200), 1u);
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

// A window that shows nothing still has its frame read at each swap, into
// the frame held (the front buffer), with no picture made and nothing shown.
TEST_F(BufferSwapTest, EmptyOrVanishedClientShowsNothingUntilItIsBack)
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

        EXPECT_EQ(countCalls("grLfbReadRegion"), 1) << "the frame read into the frame held";
        EXPECT_EQ(countCalls("GetDC"), 0);
        EXPECT_EQ(countCalls("BitBlt") + countCalls("StretchBlt"), 0);
        EXPECT_TRUE(windowState.frameHeld);
        EXPECT_TRUE(windowState.pictureBehindFrame) << "the picture is made from it when next shown";

        // Restored to another size: the frame is read and shown again.
        fake.clientRect = RECT{0, 0, 400, 250};
        fake.clientRectFails = false;
        fake.calls.clear();
        grBufferSwap(1);
        EXPECT_EQ(countCalls("grLfbReadRegion"), 1);
        EXPECT_EQ(countCalls("BitBlt"), 1);
    }
}

}  // namespace
