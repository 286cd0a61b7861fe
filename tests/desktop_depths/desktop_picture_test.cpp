// Our DLL over the stand-in in a real window, on a desktop of the depth the
// runner gave this X server: every client pixel, 1:1 and scaled, as the
// board would show the frame.

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board_gamma_formula.h"
#include "glide_under_test.h"
#include "test_window.h"

namespace {

constexpr int kFrameWidth = 320;
constexpr int kFrameHeight = 240;
constexpr std::uint32_t kTypeVoodoo = 0;
constexpr std::uint32_t kTypeSst96 = 1;

// Every 5:6:5 value appears in the 320 x 240 frame.
std::uint16_t framePixel(int x, int y)
{
    return static_cast<std::uint16_t>((y * kFrameWidth + x) * 40503u);
}

struct Colour {
    double channel[3];  // red, green, blue, 0..255
};

// The colour the board's monitor shows for a pixel; with no gamma, the
// pixel widened by bit replication.
Colour boardColour(std::uint16_t pixel, const BoardGammaFormula* gamma)
{
    std::uint32_t r = pixel >> 11;
    std::uint32_t g = (pixel >> 5) & 0x3F;
    std::uint32_t b = pixel & 0x1F;
    std::uint32_t widened[3] = {r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
    Colour colour;
    for (int c = 0; c < 3; ++c) {
        colour.channel[c] = gamma != nullptr ? gamma->level(widened[c]) : widened[c];
    }
    return colour;
}

Colour shownColour(std::uint32_t shown)
{
    return Colour{{double((shown >> 16) & 0xFF), double((shown >> 8) & 0xFF), double(shown & 0xFF)}};
}

int displayBits()
{
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    return bits;
}

// Whether the window shows the board's colour as closely as the desktop can:
// within one level at 24 or 32 bits, one 5:6:5 step at 16.
bool closeEnough(const Colour& shown, const Colour& board, int bits)
{
    for (int c = 0; c < 3; ++c) {
        if (bits >= 24 && std::fabs(shown.channel[c] - board.channel[c]) > 1.0) {
            return false;
        }
        if (bits == 16) {
            double steps = c == 1 ? 63.0 : 31.0;
            double shownStep = std::floor(shown.channel[c] * steps / 255.0 + 0.5);
            if (std::fabs(shownStep - board.channel[c] * steps / 255.0) > 1.0) {
                return false;
            }
        }
    }
    return true;
}

bool grey(const Colour& colour)
{
    return std::fabs(colour.channel[0] - colour.channel[1]) < 8 && std::fabs(colour.channel[1] - colour.channel[2]) < 8;
}

int strongest(const Colour& colour)
{
    int best = 0;
    for (int c = 1; c < 3; ++c) {
        best = colour.channel[c] > colour.channel[best] ? c : best;
    }
    return best;
}

// The frame index nearest the centre of picture index i.
int nearestFrameIndex(int i, int pictureSize, int frameSize)
{
    return static_cast<int>((2LL * i + 1) * frameSize / (2LL * pictureSize));
}

class DesktopPictureTest : public testing::Test {
protected:
    static void SetUpTestSuite() { loadError_ = loadGlideUnderTest(&loaded_); }
    static void TearDownTestSuite() { unloadGlideUnderTest(&loaded_); }

    void SetUp() override
    {
        ASSERT_EQ(loadError_, "");
        loaded_.controls.reset();
    }

    void TearDown() override
    {
        loaded_.glide.winClose();
        if (window_ != nullptr) {
            SetWindowPos(window_, HWND_BOTTOM, 1000, 740, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
        }
        pumpMessages();
    }

    void openWithFrame(std::uint32_t boardType)
    {
        loaded_.controls.setBoard(boardType, 2);
        std::uint32_t configuration[37] = {};
        ASSERT_EQ(loaded_.glide.queryHardware(configuration), 1u);
        window_ = createTestWindow(20, 20, kFrameWidth, kFrameHeight);
        ASSERT_NE(window_, nullptr);
        loaded_.controls.setScreenSize(kFrameWidth, kFrameHeight);
        ASSERT_EQ(loaded_.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window_)), 0, 0, 2,
                                        0, 2, 1),
                  1u);
        std::uint16_t* back = loaded_.controls.buffer(1);
        ASSERT_NE(back, nullptr);
        for (int y = 0; y < kFrameHeight; ++y) {
            for (int x = 0; x < kFrameWidth; ++x) {
                back[y * kFrameWidth + x] = framePixel(x, y);
            }
        }
    }

    // Swaps into a client of this size, of the frame's shape, and compares
    // every client pixel with the frame pixel nearest its centre.
    void expectBoardPicture(const BoardGammaFormula* gamma, int width, int height)
    {
        resizeClient(window_, width, height);
        RECT client{};
        GetClientRect(window_, &client);
        ASSERT_EQ(client.right, width);
        ASSERT_EQ(client.bottom, height);
        loaded_.glide.bufferSwap(1);
        std::vector<std::uint32_t> shown = readClientPixels(window_, width, height);
        int bits = displayBits();
        int wrong = 0;
        int colouredAsTheBoard = 0;
        int coloured = 0;
        int greyShown = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                Colour board = boardColour(
                    framePixel(nearestFrameIndex(x, width, kFrameWidth), nearestFrameIndex(y, height, kFrameHeight)),
                    gamma);
                Colour seen = shownColour(shown[static_cast<std::size_t>(y) * width + x]);
                if (bits == 8) {
                    greyShown += grey(seen) ? 1 : 0;
                    int top = strongest(board);
                    double margin = board.channel[top] - std::max(board.channel[(top + 1) % 3], board.channel[(top + 2) % 3]);
                    if (margin > 100) {
                        ++coloured;
                        colouredAsTheBoard += strongest(seen) == top && !grey(seen) ? 1 : 0;
                    }
                } else if (!closeEnough(seen, board, bits) && ++wrong <= 3) {
                    ADD_FAILURE() << "window (" << x << "," << y << ") shows " << seen.channel[0] << ","
                                  << seen.channel[1] << "," << seen.channel[2] << "; the board " << board.channel[0]
                                  << "," << board.channel[1] << "," << board.channel[2];
                }
            }
        }
        EXPECT_EQ(wrong, 0) << "of " << width * height << " pixels at " << bits << " bits";
        if (bits == 8) {
            // A colour picture through the halftone palette, not a grey one.
            EXPECT_LT(greyShown, width * height / 4) << "grey pixels";
            ASSERT_GT(coloured, 0);
            EXPECT_GT(colouredAsTheBoard, coloured * 9 / 10) << "of " << coloured << " strongly coloured pixels";
        }
    }

    HWND window_ = nullptr;
    static GlideUnderTest loaded_;
    static std::string loadError_;
};

GlideUnderTest DesktopPictureTest::loaded_;
std::string DesktopPictureTest::loadError_;

// A check of the harness, not of the DLL: the X server has the depth the
// tests below are about.
using HarnessCheck = DesktopPictureTest;

TEST_F(HarnessCheck, DesktopHasTheDepthAsked)
{
    const char* asked = std::getenv("GLIDE2X_DESKTOP_BITS");
    ASSERT_NE(asked, nullptr) << "run through tests/run_under_xvfb";
    // X keeps a 24-bit depth in 32-bit pixels.
    int bits = displayBits();
    EXPECT_TRUE(bits == std::atoi(asked) || (bits == 32 && std::atoi(asked) == 24)) << bits << " bits";
}

struct Scale {
    const char* what;
    int width;  // the client, of the frame's shape: the picture fills it
    int height;
};

const Scale kScales[] = {
    {"1:1", 320, 240}, {"2x", 640, 480}, {"2.25x", 720, 540}, {"1.5625x", 500, 375}, {"0.5x", 160, 120},
    {"0.75x", 240, 180},
};

TEST_F(DesktopPictureTest, WindowShowsTheFrameAsTheBoardWouldAtEveryScaleRawAndThroughTheGamma)
{
    BoardGammaFormula standard(1.7F);
    struct Board {
        const char* what;
        std::uint32_t type;
        const BoardGammaFormula* gamma;
    };
    const Board boards[] = {
        {"a Voodoo Graphics at its default gamma", kTypeVoodoo, &standard},
        {"a Rush: no gamma table, the raw frame", kTypeSst96, nullptr},
    };
    for (const Board& board : boards) {
        SCOPED_TRACE(board.what);
        TearDown();
        SetUp();
        openWithFrame(board.type);
        for (const Scale& scale : kScales) {
            SCOPED_TRACE(scale.what);
            expectBoardPicture(board.gamma, scale.width, scale.height);
        }
    }
}

TEST_F(DesktopPictureTest, TheGamesGammaShowsFromTheNextSwapScaledAndOneToOne)
{
    openWithFrame(kTypeVoodoo);
    BoardGammaFormula standard(1.7F);
    BoardGammaFormula set(2.2F);
    expectBoardPicture(&standard, 640, 480);
    loaded_.glide.gammaCorrectionValue(floatBitsOf(2.2F));
    expectBoardPicture(&set, 640, 480);
    expectBoardPicture(&set, 320, 240);
}

// A read that fails (its lock failing, the context lost) converts nothing:
// the picture stays the last good frame's, not one made of whatever a
// failed read left behind.
TEST_F(DesktopPictureTest, FailedReadsShowThePreviousPictureUnchanged)
{
    openWithFrame(kTypeVoodoo);
    BoardGammaFormula standard(1.7F);
    expectBoardPicture(&standard, kFrameWidth, kFrameHeight);
    std::vector<std::uint32_t> before = readClientPixels(window_, kFrameWidth, kFrameHeight);
    // A frame the failed reads must not bring in either.
    std::uint16_t* back = loaded_.controls.buffer(1);
    for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) {
        back[i] = static_cast<std::uint16_t>(~back[i]);
    }
    loaded_.controls.setReadFails(1);
    for (int swap = 0; swap < 3; ++swap) {
        loaded_.glide.bufferSwap(1);
    }
    std::vector<std::uint32_t> after = readClientPixels(window_, kFrameWidth, kFrameHeight);
    loaded_.controls.setReadFails(0);

    int changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i) {
        changed += before[i] != after[i] ? 1 : 0;
    }
    EXPECT_EQ(changed, 0) << "of " << before.size() << " pixels at " << displayBits() << " bits";
    ASSERT_EQ(loaded_.controls.boundsViolations(), 0);
}

// At every depth the front buffer is the raw frame as the board holds it,
// with the gamma in force, and what the game writes into it shows through
// the gamma as a swapped frame does.
TEST_F(DesktopPictureTest, FrontBufferReadsGiveTheRawFrameAndWritesIntoItShowThroughTheGamma)
{
    openWithFrame(kTypeVoodoo);
    BoardGammaFormula standard(1.7F);
    expectBoardPicture(&standard, kFrameWidth, kFrameHeight);
    const int pixels = kFrameWidth * kFrameHeight;
    std::vector<std::uint16_t> read(static_cast<std::size_t>(pixels));
    ASSERT_EQ(loaded_.glide.lfbReadRegion(0, 0, 0, kFrameWidth, kFrameHeight, kFrameWidth * 2, read.data()), 1u);
    int wrong = 0;
    for (int i = 0; i < pixels; ++i) {
        wrong += read[static_cast<std::size_t>(i)] != framePixel(i % kFrameWidth, i / kFrameWidth) ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "read back at " << displayBits() << " bits";

    std::vector<std::uint16_t> drawn;
    for (int i = 0; i < pixels; ++i) {
        drawn.push_back(static_cast<std::uint16_t>(~framePixel(i % kFrameWidth, i / kFrameWidth)));
    }
    ASSERT_EQ(loaded_.glide.lfbWriteRegion(0, 0, 0, 0, kFrameWidth, kFrameHeight, kFrameWidth * 2, drawn.data()), 1u);
    int bits = displayBits();
    if (bits != 8) {
        std::vector<std::uint32_t> shown = readClientPixels(window_, kFrameWidth, kFrameHeight);
        int wrongShown = 0;
        for (int i = 0; i < pixels; ++i) {
            std::size_t at = static_cast<std::size_t>(i);
            wrongShown += closeEnough(shownColour(shown[at]), boardColour(drawn[at], &standard), bits) ? 0 : 1;
        }
        EXPECT_EQ(wrongShown, 0) << "of " << pixels << " pixels at " << bits << " bits";
    }
    ASSERT_EQ(loaded_.glide.lfbReadRegion(0, 0, 0, kFrameWidth, kFrameHeight, kFrameWidth * 2, read.data()), 1u);
    EXPECT_EQ(read, drawn);
}

}  // namespace
