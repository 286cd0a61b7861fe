// Our DLL over the stand-in in real windows: while windowed, the front
// buffer the game reads, locks, writes and renders into is the frame the
// window shows, as the board's front buffer is the frame its monitor shows.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "board_codes.h"
#include "board_gamma_formula.h"
#include "entry_table.h"
#include "game_window.h"
#include "import_redirect.h"
#include "rasterizer.h"
#include "real_window_fixture.h"
#include "word_call.h"

namespace {

constexpr std::uint32_t kTypeVoodoo = 0;
constexpr std::uint32_t kTypeVoodooRush = 1;  // no gamma table: the raw frame shows

using PixelFunction = std::uint16_t (*)(int x, int y);

std::uint16_t frameA(int x, int y)
{
    return boardPixel(x, y);
}

// Differs from frame A at every pixel.
std::uint16_t frameB(int x, int y)
{
    return static_cast<std::uint16_t>(boardPixel(x, y) ^ 0xA5A5);
}

// What the board's own front buffer holds, never swapped while windowed.
std::uint16_t staleFront(int x, int y)
{
    return static_cast<std::uint16_t>(boardPixel(x, y) ^ 0x0F0F);
}

// What the game draws into the front buffer.
std::uint16_t drawnPixel(int x, int y)
{
    return static_cast<std::uint16_t>(0xF800 | ((x * 3 + y) & 0x3F) << 5 | (y & 0x1F));
}

struct Block {
    int x;
    int y;
    int width;
    int height;
    bool contains(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// The 0x00RRGGBB the window must show for each pixel within one step of
// each channel, through the board's gamma or (null) the raw frame widened.
int countWrongShown(HWND window, int width, int height, const std::vector<std::uint16_t>& frame,
                    const BoardGammaFormula* gamma)
{
    std::vector<std::uint32_t> shown = readClientPixels(window, width, height);
    if (shown.size() != frame.size()) {
        return width * height;
    }
    int wrong = 0;
    for (std::size_t i = 0; i < frame.size(); ++i) {
        std::uint32_t expected = boardColourOf(frame[i], gamma);
        for (int shift : {0, 8, 16}) {
            int difference = static_cast<int>((shown[i] >> shift) & 0xFF) - static_cast<int>((expected >> shift) & 0xFF);
            if (std::abs(difference) > 1) {
                ++wrong;
                break;
            }
        }
    }
    return wrong;
}

class FrontBufferTest : public RealWindowTest {
protected:
    // A window with this client over a board screen of this size; with a
    // Voodoo Graphics found by the game's query, its default gamma (1.7) is
    // in force, with a Voodoo Rush none. Our DLL keeps the latest query
    // for the process, so every case makes its own.
    void openWindow(int clientWidth, int clientHeight, int screenWidth, int screenHeight, bool gamma,
                    std::uint32_t origin = kOriginUpperLeft, std::uint32_t colourFormat = kColourFormatRgba)
    {
        controls().setBoard(gamma ? kTypeVoodoo : kTypeVoodooRush, 2);
        std::uint32_t configuration[37] = {};
        ASSERT_EQ(glide().queryHardware(configuration), 1u);
        window_ = createTestWindow(100, 100, clientWidth, clientHeight);
        ASSERT_NE(window_, nullptr);
        controls().setScreenSize(screenWidth, screenHeight);
        ASSERT_EQ(openIn(window_, kResolution640x480, origin, colourFormat), 1u);
        clientWidth_ = clientWidth;
        clientHeight_ = clientHeight;
    }

    static void fill(int buffer, PixelFunction pixel)
    {
        std::uint16_t* pixels = controls().buffer(buffer);
        ASSERT_NE(pixels, nullptr);
        int width = controls().boardWidth();
        for (int y = 0; y < controls().boardHeight(); ++y) {
            for (int x = 0; x < width; ++x) {
                pixels[y * width + x] = pixel(x, y);
            }
        }
    }

    // The game's frame drawn into the back buffer and swapped in.
    static void swapIn(PixelFunction pixel)
    {
        fill(kBackBuffer, pixel);
        glide().bufferSwap(0);
    }

    // The region read through our DLL with a stride of its own (three pixels
    // over the width), each row's pixels in turn.
    static std::vector<std::uint16_t> readThroughOurs(std::uint32_t buffer, int x, int y, int width, int height,
                                                      std::uint32_t* result = nullptr)
    {
        int stridePixels = width + 3;
        std::vector<std::uint16_t> memory(static_cast<std::size_t>(stridePixels) * height, 0xDEAD);
        std::uint32_t read = glide().lfbReadRegion(buffer, x, y, width, height, stridePixels * 2, memory.data());
        if (result != nullptr) {
            *result = read;
        }
        std::vector<std::uint16_t> pixels;
        for (int row = 0; row < height; ++row) {
            pixels.insert(pixels.end(), memory.begin() + row * stridePixels,
                          memory.begin() + row * stridePixels + width);
        }
        return pixels;
    }

    static std::vector<std::uint16_t> framePixels(int width, int height, PixelFunction pixel)
    {
        std::vector<std::uint16_t> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(pixel(x, y));
            }
        }
        return pixels;
    }

    // Runtime calls of this entry from the log's position on.
    static int runtimeCallsOf(int index, int fromPosition)
    {
        int count = 0;
        std::vector<StandinCall> calls = runtimeCalls();
        for (std::size_t i = static_cast<std::size_t>(fromPosition); i < calls.size(); ++i) {
            count += calls[i].index == index ? 1 : 0;
        }
        return count;
    }

    // A triangle over the left half of a 320 x 240 screen, in one colour.
    static void drawRedTriangle()
    {
        GlideVertex corners[3] = {};
        const float positions[3][2] = {{0.0F, 0.0F}, {160.0F, 0.0F}, {0.0F, 240.0F}};
        for (int i = 0; i < 3; ++i) {
            corners[i].x = positions[i][0];
            corners[i].y = positions[i][1];
            corners[i].r = 255.0F;
            corners[i].oow = 1.0F;
        }
        glide().drawTriangle(&corners[0], &corners[1], &corners[2]);
    }

    int wrongShown(const std::vector<std::uint16_t>& frame, const BoardGammaFormula* gamma) const
    {
        return countWrongShown(window_, clientWidth_, clientHeight_, frame, gamma);
    }

    int clientWidth_ = 0;
    int clientHeight_ = 0;
};

const BoardGammaFormula kStandardGamma[3] = {BoardGammaFormula(1.7F), BoardGammaFormula(1.7F),
                                             BoardGammaFormula(1.7F)};

TEST_F(FrontBufferTest, ReadsAndReadLocksOfTheFrontBufferFindTheLastFrameShownAsTheBoardHoldsIt)
{
    const struct {
        const char* what;
        bool gamma;
    } cases[] = {{"the raw frame", false}, {"the board's gamma in force", true}};
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        TearDown();
        SetUp();
        openWindow(320, 240, 320, 240, sample.gamma);
        swapIn(frameA);
        swapIn(frameB);
        const std::vector<std::uint16_t> expectedB = framePixels(320, 240, frameB);
        EXPECT_EQ(wrongShown(expectedB, sample.gamma ? kStandardGamma : nullptr), 0);

        int before = controls().callCount();
        std::uint32_t result = 0;
        EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 320, 240, &result), expectedB);
        EXPECT_EQ(result, 1u);
        EXPECT_EQ(readThroughOurs(kFrontBuffer, 17, 33, 101, 57), (readThroughOurs(kBackBuffer, 17, 33, 101, 57)));
        EXPECT_EQ(runtimeCallsOf(EntryIndex::grLfbReadRegion, before), 1) << "only the back buffer's read";

        // A read lock finds the frame behind its pointer, after every swap.
        for (PixelFunction frame : {frameB, frameA}) {
            if (frame == frameA) {
                swapIn(frameA);
            }
            LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
            ASSERT_EQ(glide().lfbLock(kLockReadOnly, kFrontBuffer, kWriteModeAny, 0, 0, &information), 1u);
            ASSERT_NE(information.pointer, nullptr);
            int wrong = 0;
            for (int y = 0; y < 240; ++y) {
                const auto* row = reinterpret_cast<const std::uint16_t*>(static_cast<const unsigned char*>(
                                                                            information.pointer) +
                                                                        y * information.stride);
                for (int x = 0; x < 320; ++x) {
                    wrong += row[x] != frame(x, y) ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0) << (frame == frameA ? "after the next swap" : "after the first");
            EXPECT_EQ(glide().lfbUnlock(kLockReadOnly, kFrontBuffer), 1u);
        }

        // The board is given the frame once a swap, at its first lock.
        auto readLock = [] {
            LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
            bool locked = glide().lfbLock(kLockReadOnly, kFrontBuffer, kWriteModeAny, 0, 0, &information) == 1u;
            return glide().lfbUnlock(kLockReadOnly, kFrontBuffer) == 1u && locked;
        };
        int writes = controls().lfbWrites();
        ASSERT_TRUE(readLock());
        EXPECT_EQ(controls().lfbWrites(), writes) << "none again before the next swap";
        swapIn(frameB);
        ASSERT_TRUE(readLock());
        ASSERT_TRUE(readLock());
        EXPECT_EQ(controls().lfbWrites(), writes + 1) << "one after it";
    }
}

// Pixels where two pictures of the same size differ.
int differing(const std::vector<std::uint16_t>& a, const std::vector<std::uint16_t>& b)
{
    if (a.size() != b.size()) {
        return static_cast<int>(std::max(a.size(), b.size()));
    }
    int count = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        count += a[i] != b[i] ? 1 : 0;
    }
    return count;
}

// A 16-bit desktop as our DLL's GetDeviceCaps answers it, and a heap that
// refuses our DLL every frame-sized block, counting what it refused.
constexpr SIZE_T kFrameBytes = 320 * 240 * 2;
using DeviceCapsCall = int(WINAPI*)(HDC, int);
using HeapAllocCall = LPVOID(WINAPI*)(HANDLE, DWORD, SIZE_T);
DeviceCapsCall realDeviceCaps = nullptr;
HeapAllocCall realHeapAlloc = nullptr;
int framesRefused = 0;

int WINAPI sixteenBitDeviceCaps(HDC deviceContext, int index)
{
    switch (index) {
    case BITSPIXEL:
        return 16;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return realDeviceCaps(deviceContext, index) & ~RC_PALETTE;
    default:
        return realDeviceCaps(deviceContext, index);
    }
}

LPVOID WINAPI heapRefusingFrames(HANDLE heap, DWORD flags, SIZE_T bytes)
{
    if (bytes >= kFrameBytes) {
        ++framesRefused;
        return nullptr;
    }
    return realHeapAlloc(heap, flags, bytes);
}

// Both in force for our DLL while one lives.
struct SixteenBitsShortHeap {
    explicit SixteenBitsShortHeap(HMODULE ours)
        : deviceCaps(ours, "gdi32.dll", "GetDeviceCaps", reinterpret_cast<void*>(&sixteenBitDeviceCaps)),
          heapAlloc(ours, "kernel32.dll", "HeapAlloc", reinterpret_cast<void*>(&heapRefusingFrames))
    {
        realDeviceCaps = deviceCaps.real<DeviceCapsCall>();
        realHeapAlloc = heapAlloc.real<HeapAllocCall>();
    }
    ImportRedirection deviceCaps;
    ImportRedirection heapAlloc;
};

// The desktop's depth as our DLL's GetDeviceCaps answers it, changed by a
// test between two looks, and the depth of each bitmap our DLL makes.
volatile int scriptedDesktopBits = 32;
using DibSectionCall = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
DibSectionCall realCreateDIBSection = nullptr;
int latestBitmapBits = 0;

int WINAPI scriptedDepthDeviceCaps(HDC deviceContext, int index)
{
    switch (index) {
    case BITSPIXEL:
        return scriptedDesktopBits;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return realDeviceCaps(deviceContext, index) & ~RC_PALETTE;
    default:
        return realDeviceCaps(deviceContext, index);
    }
}

HBITMAP WINAPI depthNotingCreateDIBSection(HDC deviceContext, const BITMAPINFO* information, UINT usage, void** bits,
                                           HANDLE section, DWORD offset)
{
    latestBitmapBits = information->bmiHeader.biBitCount;
    return realCreateDIBSection(deviceContext, information, usage, bits, section, offset);
}

// Both in force for our DLL while one lives.
struct ScriptedDepth {
    explicit ScriptedDepth(HMODULE ours)
        : deviceCaps(ours, "gdi32.dll", "GetDeviceCaps", reinterpret_cast<void*>(&scriptedDepthDeviceCaps)),
          createDIBSection(ours, "gdi32.dll", "CreateDIBSection", reinterpret_cast<void*>(&depthNotingCreateDIBSection))
    {
        scriptedDesktopBits = 32;
        latestBitmapBits = 0;
        realDeviceCaps = deviceCaps.real<DeviceCapsCall>();
        realCreateDIBSection = createDIBSection.real<DibSectionCall>();
    }
    ImportRedirection deviceCaps;
    ImportRedirection createDIBSection;
};

// Each of these gives the board the frame, reading from the held frame
// outside the guard: a depth change after it must still be followed.
TEST_F(FrontBufferTest, ADisplayDepthChangeAfterAnyFrontBufferLockOrRenderSwitchIsFollowed)
{
    static LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
    const struct {
        const char* what;
        void (*use)();
        void (*finish)();  // after the change, what the game would do next
    } rows[] = {
        {"a read lock and its unlock",
         [] {
             glide().lfbLock(kLockReadOnly, kFrontBuffer, kWriteModeAny, 0, 0, &information);
             glide().lfbUnlock(kLockReadOnly, kFrontBuffer);
         },
         [] {}},
        {"a read lock still held",
         [] { glide().lfbLock(kLockReadOnly, kFrontBuffer, kWriteModeAny, 0, 0, &information); },
         [] { glide().lfbUnlock(kLockReadOnly, kFrontBuffer); }},
        {"a write lock and its unlock",
         [] {
             glide().lfbLock(kLockWriteOnly, kFrontBuffer, kWriteMode565, 0, 0, &information);
             glide().lfbUnlock(kLockWriteOnly, kFrontBuffer);
         },
         [] {}},
        {"rendering into the front buffer", [] { glide().renderBuffer(kFrontBuffer); },
         [] { glide().renderBuffer(kBackBuffer); }},
        {"rendering into the front buffer and back",
         [] {
             glide().renderBuffer(kFrontBuffer);
             glide().renderBuffer(kBackBuffer);
         },
         [] {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        realDeviceCaps = nullptr;
        realCreateDIBSection = nullptr;
        ScriptedDepth depth(loaded_.ours);
        ASSERT_NE(realDeviceCaps, nullptr);
        ASSERT_NE(realCreateDIBSection, nullptr);
        openWindow(320, 240, 320, 240, false);
        swapIn(frameA);
        ASSERT_EQ(latestBitmapBits, 32);
        row.use();

        scriptedDesktopBits = 16;
        SendMessageA(window_, WM_DISPLAYCHANGE, 16, MAKELPARAM(1280, 1024));
        EXPECT_EQ(latestBitmapBits, 16) << "the picture was not made for the new depth";
        row.finish();
        EXPECT_EQ(latestBitmapBits, 16);
        redrawNow(window_);
        EXPECT_EQ(wrongShown(framePixels(320, 240, frameA), nullptr), 0) << "the frame carried across";
        glide().winClose();
    }
}

// The front buffer where the board would take our frame otherwise than the
// window shows it: the board puts every LFB write through the colour order
// the game chose, and a short heap leaves no room for the raw frame apart
// from the picture. The frame must read, lock and reach the board as shown,
// the game's own writes still take the game's order, and the front buffer
// costs no runtime read but a write lock's read-back.
TEST_F(FrontBufferTest, TheFrontBufferIsTheFrameShownInEveryColourOrderAndWithoutRoomForTheRawFrame)
{
    const struct {
        const char* what;
        std::uint32_t openFormat;
        void (*setOrder)();  // by the game, after the open unless said
        bool beforeOpen;
        bool reorders;  // the game's pixels reach the board changed
        bool shortHeapAtSixteenBits;  // with the board's gamma in force
    } rows[] = {
        {"ARGB", kColourFormatArgb, nullptr, false, false, false},
        {"ABGR", kColourFormatAbgr, nullptr, false, true, false},
        {"RGBA", kColourFormatRgba, nullptr, false, false, false},
        {"BGRA", kColourFormatBgra, nullptr, false, true, false},
        {"ABGR set after an ARGB open", kColourFormatArgb, [] { glide().lfbWriteColorFormat(kColourFormatAbgr); },
         false, true, false},
        {"ABGR set before an ARGB open, which puts its own in force", kColourFormatArgb,
         [] { glide().lfbWriteColorFormat(kColourFormatAbgr); }, true, false, false},
        {"bytes swizzled", kColourFormatArgb, [] { glide().lfbWriteColorSwizzle(1, 0); }, false, true, false},
        {"words swapped", kColourFormatArgb, [] { glide().lfbWriteColorSwizzle(0, 1); }, false, true, false},
        {"BGRA with bytes swizzled and words swapped", kColourFormatBgra,
         [] { glide().lfbWriteColorSwizzle(1, 1); }, false, true, false},
        {"no room for the raw frame apart on a 16-bit desktop, the gamma in force", kColourFormatArgb, nullptr,
         false, false, true},
    };
    // An odd width, so a row's last pixel comes alone.
    const Block block{0, 0, 33, 20};
    std::vector<std::uint16_t> drawn;
    for (int y = 0; y < block.height; ++y) {
        for (int x = 0; x < block.width; ++x) {
            drawn.push_back(drawnPixel(x, y));
        }
    }
    auto boardBlock = [&block](int buffer) {
        std::vector<std::uint16_t> pixels;
        const std::uint16_t* board = controls().buffer(buffer);
        for (int y = 0; y < block.height; ++y) {
            pixels.insert(pixels.end(), board + y * 320, board + y * 320 + block.width);
        }
        return pixels;
    };
    auto frontReadsSince = [](int position) {
        int count = 0;
        std::vector<StandinCall> calls = runtimeCalls();
        for (std::size_t i = static_cast<std::size_t>(position); i < calls.size(); ++i) {
            count += calls[i].index == EntryIndex::grLfbReadRegion && calls[i].words[0] == kFrontBuffer ? 1 : 0;
        }
        return count;
    };
    const std::vector<std::uint16_t> frame = framePixels(320, 240, frameA);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        framesRefused = 0;
        realDeviceCaps = nullptr;
        realHeapAlloc = nullptr;
        std::unique_ptr<SixteenBitsShortHeap> shortHeap;
        if (row.shortHeapAtSixteenBits) {
            shortHeap.reset(new SixteenBitsShortHeap(loaded_.ours));
            ASSERT_NE(realDeviceCaps, nullptr);
            ASSERT_NE(realHeapAlloc, nullptr);
        }
        if (row.beforeOpen) {
            row.setOrder();
        }
        openWindow(320, 240, 320, 240, row.shortHeapAtSixteenBits, kOriginUpperLeft, row.openFormat);
        if (row.setOrder != nullptr && !row.beforeOpen) {
            row.setOrder();
        }
        // What the game's write becomes on the board in its order.
        ASSERT_EQ(glide().lfbWriteRegion(kBackBuffer, block.x, block.y, kSourceFormat565, block.width, block.height,
                                         block.width * 2, drawn.data()),
                  1u);
        const std::vector<std::uint16_t> inGameOrder = boardBlock(kBackBuffer);
        ASSERT_EQ(inGameOrder != drawn, row.reorders) << "the stand-in honours the order";
        int beforeSwaps = controls().callCount();
        swapIn(frameB);
        swapIn(frameA);
        swapIn(frameA);

        EXPECT_EQ(differing(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), frame), 0);

        LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
        ASSERT_EQ(glide().lfbLock(kLockReadOnly, kFrontBuffer, kWriteModeAny, 0, 0, &information), 1u);
        int wrongLocked = 0;
        for (int y = 0; y < 240; ++y) {
            const auto* locked = reinterpret_cast<const std::uint16_t*>(
                static_cast<const unsigned char*>(information.pointer) + y * information.stride);
            for (int x = 0; x < 320; ++x) {
                wrongLocked += locked[x] != frameA(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrongLocked, 0) << "behind the read lock";
        EXPECT_EQ(glide().lfbUnlock(kLockReadOnly, kFrontBuffer), 1u);
        const std::uint16_t* board = controls().buffer(kFrontBuffer);
        EXPECT_EQ(differing(std::vector<std::uint16_t>(board, board + 320 * 240), frame), 0)
            << "in the board's front buffer";
        EXPECT_EQ(frontReadsSince(beforeSwaps), 0) << "served from the held frame";

        // A write lock's read-back at the unlock takes in what the board holds.
        ASSERT_EQ(glide().lfbLock(kLockWriteOnly, kFrontBuffer, kWriteMode565, 0, 0, &information), 1u);
        EXPECT_EQ(glide().lfbUnlock(kLockWriteOnly, kFrontBuffer), 1u);
        EXPECT_EQ(wrongShown(frame, nullptr), 0) << "shown after the write lock, as the raw frame";
        EXPECT_EQ(differing(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), frame), 0) << "read after the write lock";
        EXPECT_EQ(frontReadsSince(beforeSwaps), 1) << "only the write lock's read-back";

        // The game's order is in force again for its own writes.
        ASSERT_EQ(glide().lfbWriteRegion(kFrontBuffer, block.x, block.y, kSourceFormat565, block.width,
                                         block.height, block.width * 2, drawn.data()),
                  1u);
        EXPECT_EQ(differing(boardBlock(kFrontBuffer), inGameOrder), 0);

        if (row.shortHeapAtSixteenBits) {
            EXPECT_EQ(framesRefused, 1) << "asked once, not at every swap";
        }
    }
}

TEST_F(FrontBufferTest, ReadAcrossTheFrameEdgeTakesTheRestFromTheRuntime)
{
    const struct {
        const char* what;
        int clientWidth;
        int clientHeight;
        int screenWidth;
        int screenHeight;
        std::uint32_t origin;
        Block frame;  // in board coordinates
        std::vector<Block> regions;
    } cases[] = {
        {"a client smaller than the screen", 200, 150, 320, 240, kOriginUpperLeft, {0, 0, 200, 150},
         {{150, 100, 120, 90}, {0, 120, 320, 120}, {190, 0, 100, 240}, {20, 30, 300, 200}}},
        // The frame is the screen's last 300 rows.
        {"the 384-row rule", 512, 300, 512, 384, kOriginLowerLeft, {0, 84, 512, 300},
         {{0, 0, 512, 384}, {100, 50, 64, 64}, {0, 300, 512, 84}}},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        TearDown();
        SetUp();
        openWindow(sample.clientWidth, sample.clientHeight, sample.screenWidth, sample.screenHeight, false,
                   sample.origin);
        swapIn(frameB);
        fill(kFrontBuffer, staleFront);
        for (const Block& region : sample.regions) {
            SCOPED_TRACE(testing::Message() << region.x << "," << region.y << " " << region.width << "x"
                                            << region.height);
            std::uint32_t result = 0;
            std::vector<std::uint16_t> pixels =
                readThroughOurs(kFrontBuffer, region.x, region.y, region.width, region.height, &result);
            EXPECT_EQ(result, 1u);
            int wrong = 0;
            for (int y = 0; y < region.height; ++y) {
                for (int x = 0; x < region.width; ++x) {
                    int bx = region.x + x;
                    int by = region.y + y;
                    std::uint16_t expected = sample.frame.contains(bx, by) ? frameB(bx, by) : staleFront(bx, by);
                    wrong += pixels[static_cast<std::size_t>(y) * region.width + x] != expected ? 1 : 0;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }

    // Wholly outside the frame, and off the screen: the game's call as it made it.
    TearDown();
    SetUp();
    openWindow(200, 150, 320, 240, false);
    swapIn(frameB);
    for (const Block& region : {Block{250, 200, 40, 30}, Block{300, 100, 40, 30}}) {
        std::size_t before = static_cast<std::size_t>(controls().callCount());
        std::vector<std::uint16_t> memory(static_cast<std::size_t>(region.width) * region.height);
        glide().lfbReadRegion(kFrontBuffer, region.x, region.y, region.width, region.height, region.width * 2,
                              memory.data());
        std::vector<StandinCall> all = runtimeCalls();
        std::vector<StandinCall> calls(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].index, EntryIndex::grLfbReadRegion);
        const std::uint32_t words[] = {kFrontBuffer,
                                       static_cast<std::uint32_t>(region.x),
                                       static_cast<std::uint32_t>(region.y),
                                       static_cast<std::uint32_t>(region.width),
                                       static_cast<std::uint32_t>(region.height),
                                       static_cast<std::uint32_t>(region.width * 2),
                                       static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(memory.data()))};
        EXPECT_EQ(std::vector<std::uint32_t>(calls[0].words, calls[0].words + 7),
                  std::vector<std::uint32_t>(words, words + 7));
    }
}

TEST_F(FrontBufferTest, WritesIntoTheFrontBufferShowWithoutASwapThroughTheGammaAndStay)
{
    const Block block{40, 30, 64, 48};
    const struct {
        const char* what;
        bool (*draw)(const Block& block);
    } cases[] = {
        {"a region written",
         [](const Block& b) {
             std::vector<std::uint16_t> pixels;
             for (int y = b.y; y < b.y + b.height; ++y) {
                 for (int x = b.x; x < b.x + b.width; ++x) {
                     pixels.push_back(drawnPixel(x, y));
                 }
             }
             return glide().lfbWriteRegion(kFrontBuffer, b.x, b.y, kSourceFormat565, b.width, b.height, b.width * 2,
                                           pixels.data()) == 1u;
         }},
        {"a write lock",
         [](const Block& b) {
             LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
             if (glide().lfbLock(kLockWriteOnly, kFrontBuffer, kWriteMode565, 0, 0, &information) != 1u) {
                 return false;
             }
             for (int y = b.y; y < b.y + b.height; ++y) {
                 auto* row = reinterpret_cast<std::uint16_t*>(static_cast<unsigned char*>(information.pointer) +
                                                              y * information.stride);
                 for (int x = b.x; x < b.x + b.width; ++x) {
                     row[x] = drawnPixel(x, y);
                 }
             }
             return glide().lfbUnlock(kLockWriteOnly, kFrontBuffer) == 1u;
         }},
    };
    for (const auto& sample : cases) {
        SCOPED_TRACE(sample.what);
        TearDown();
        SetUp();
        openWindow(320, 240, 320, 240, true);
        swapIn(frameB);
        int swapsBefore = runtimeCallsOf(EntryIndex::grBufferSwap, 0);

        ASSERT_TRUE(sample.draw(block));

        std::vector<std::uint16_t> expected;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                expected.push_back(block.contains(x, y) ? drawnPixel(x, y) : frameB(x, y));
            }
        }
        EXPECT_EQ(wrongShown(expected, kStandardGamma), 0) << "shown at once";
        paintOver(window_, RGB(255, 255, 255));
        redrawNow(window_);
        EXPECT_EQ(wrongShown(expected, kStandardGamma), 0) << "shown again by a repaint";
        EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), expected) << "read back raw";
        EXPECT_EQ(runtimeCallsOf(EntryIndex::grBufferSwap, 0), swapsBefore) << "the board never swaps";

        // The next swap shows the back buffer's frame, as the board's monitor would.
        swapIn(frameA);
        EXPECT_EQ(wrongShown(framePixels(320, 240, frameA), kStandardGamma), 0);
    }
}

constexpr std::uint16_t kRed = 0xF800;

TEST_F(FrontBufferTest, RenderingIntoTheFrontBufferShowsAtTheSwitchBackOverTheFrameShown)
{
    openWindow(320, 240, 320, 240, false);
    swapIn(frameB);

    glide().renderBuffer(kFrontBuffer);
    drawRedTriangle();
    // Nothing of it is seen before the switch back or a paint.
    glide().renderBuffer(kBackBuffer);

    // The window shows the board's front buffer: the triangle over frame B.
    std::vector<std::uint16_t> front(controls().buffer(kFrontBuffer), controls().buffer(kFrontBuffer) + 320 * 240);
    int red = 0;
    int ofFrameB = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint16_t pixel = front[static_cast<std::size_t>(y) * 320 + x];
            red += pixel == kRed ? 1 : 0;
            ofFrameB += pixel != kRed && pixel == frameB(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 15000);
    EXPECT_GT(ofFrameB, 50000);
    EXPECT_EQ(red + ofFrameB, 320 * 240) << "drawn over the frame the window showed";
    EXPECT_EQ(wrongShown(front, nullptr), 0);
    EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), front);

    // A swap shows the back buffer's frame.
    swapIn(frameA);
    EXPECT_EQ(wrongShown(framePixels(320, 240, frameA), nullptr), 0);
}

// A paint never calls the runtime: what the game left rendered in the front
// buffer shows at its next front-buffer call (or its switch back, or swap).
TEST_F(FrontBufferTest, FrontBufferRenderingLeftUnfinishedShowsAtTheNextFrontBufferCallAndReadsAsTheBoardHoldsIt)
{
    openWindow(320, 240, 320, 240, false);
    swapIn(frameB);
    glide().renderBuffer(kFrontBuffer);
    glide().bufferClear(0x0000FF00u, 0, 0);  // green, the whole front buffer
    const std::vector<std::uint16_t> green(320 * 240, 0x07E0);

    int callsBefore = controls().callCount();
    redrawNow(window_);
    EXPECT_EQ(controls().callCount(), callsBefore) << "the paint called the runtime";
    EXPECT_EQ(wrongShown(framePixels(320, 240, frameB), nullptr), 0) << "a paint shows the frame held";
    readThroughOurs(kFrontBuffer, 0, 0, 1, 1);
    EXPECT_EQ(wrongShown(green, nullptr), 0) << "the game's next front-buffer call shows it";

    drawRedTriangle();
    std::vector<std::uint16_t> front(controls().buffer(kFrontBuffer), controls().buffer(kFrontBuffer) + 320 * 240);
    EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), front) << "a front read gives it back";
    redrawNow(window_);
    EXPECT_EQ(wrongShown(green, nullptr), 0) << "the next paint shows the frame held";
    readThroughOurs(kFrontBuffer, 0, 0, 1, 1);
    EXPECT_EQ(wrongShown(front, nullptr), 0) << "the game's front-buffer call after that paint shows it";

    // A swap while still rendering into the front buffer: the board's swap
    // would have made the frame just shown the buffer drawn into.
    swapIn(frameA);
    EXPECT_EQ(wrongShown(framePixels(320, 240, frameA), nullptr), 0);
    drawRedTriangle();
    glide().renderBuffer(kBackBuffer);
    std::vector<std::uint16_t> overA = readThroughOurs(kFrontBuffer, 0, 0, 320, 240);
    int red = 0;
    int ofFrameA = 0;
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            std::uint16_t pixel = overA[static_cast<std::size_t>(y) * 320 + x];
            red += pixel == kRed ? 1 : 0;
            ofFrameA += pixel != kRed && pixel == frameA(x, y) ? 1 : 0;
        }
    }
    EXPECT_GT(red, 15000);
    EXPECT_EQ(red + ofFrameA, 320 * 240) << "drawn over frame A";
    EXPECT_EQ(wrongShown(overA, nullptr), 0);
}

// The front buffer in the states where the held frame is not what the
// board's front buffer holds: the reads find what the board would give.
TEST_F(FrontBufferTest, WhileTheGameRendersIntoTheFrontBufferItsReadsGoToTheBoardAsTheyAre)
{
    openWindow(320, 240, 320, 240, false);
    swapIn(frameA);
    glide().renderBuffer(kFrontBuffer);
    drawRedTriangle();
    int before = controls().callCount();
    int wrong = 0;
    for (int i = 0; i < 100; ++i) {
        int x = (i * 37) % 320;
        int y = (i * 53) % 240;
        std::vector<std::uint16_t> pixel = readThroughOurs(kFrontBuffer, x, y, 1, 1);
        wrong += pixel[0] != controls().buffer(kFrontBuffer)[y * 320 + x] ? 1 : 0;
    }
    EXPECT_EQ(wrong, 0) << "a read gives what the board's front buffer holds";
    std::int64_t pixelsRead = 0;
    std::vector<StandinCall> calls = runtimeCalls();
    for (std::size_t i = static_cast<std::size_t>(before); i < calls.size(); ++i) {
        if (calls[i].index == EntryIndex::grLfbReadRegion) {
            pixelsRead += static_cast<std::int64_t>(calls[i].words[3]) * calls[i].words[4];
        }
    }
    EXPECT_EQ(pixelsRead, 100) << "one pixel read a read, no whole frame";
    glide().renderBuffer(kBackBuffer);
}

// Before any frame is shown the board's front buffer is still the one the
// game reads: a write into the frame takes all of it into the held frame,
// so reads elsewhere still find what it holds, and the window shows the
// same; a write wholly outside the frame, even one touching its edge,
// takes nothing. The frame is the client's top-left part of the screen.
TEST_F(FrontBufferTest, AWriteBeforeTheFirstSwapLeavesTheRestAsTheBoardsFrontBufferAtEveryEdge)
{
    const struct {
        const char* what;
        int clientWidth;
        int clientHeight;
        Block block;
        bool inFrame;
    } rows[] = {
        {"inside a frame the screen's size", 320, 240, {10, 10, 20, 20}, true},
        {"wholly outside, beyond both edges", 200, 150, {250, 200, 40, 30}, false},
        {"inside, away from the edges", 200, 150, {10, 10, 20, 20}, true},
        {"ending at the right edge", 200, 150, {180, 40, 20, 10}, true},
        {"starting at the right edge", 200, 150, {200, 40, 20, 10}, false},
        {"across the right edge", 200, 150, {190, 40, 20, 10}, true},
        {"ending at the bottom edge", 200, 150, {40, 140, 10, 10}, true},
        {"starting at the bottom edge", 200, 150, {40, 150, 10, 10}, false},
        {"across the corner", 200, 150, {195, 145, 10, 10}, true},
        {"touching the corner from outside", 200, 150, {200, 150, 10, 10}, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TearDown();
        SetUp();
        openWindow(row.clientWidth, row.clientHeight, 320, 240, false);
        fill(kFrontBuffer, staleFront);
        const Block& block = row.block;
        std::vector<std::uint16_t> written(static_cast<std::size_t>(block.width) * block.height, 0x1234);
        int before = controls().callCount();
        ASSERT_EQ(glide().lfbWriteRegion(kFrontBuffer, block.x, block.y, 0, block.width, block.height,
                                         block.width * 2, written.data()),
                  1u);
        EXPECT_EQ(runtimeCallsOf(EntryIndex::grLfbReadRegion, before) > 0, row.inFrame)
            << "the board's front buffer taken into the held frame";

        auto expectedAt = [&block](int x, int y) { return block.contains(x, y) ? 0x1234 : staleFront(x, y); };
        std::vector<std::uint16_t> expected;
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                expected.push_back(static_cast<std::uint16_t>(expectedAt(x, y)));
            }
        }
        EXPECT_EQ(readThroughOurs(kFrontBuffer, 100, 100, 1, 1)[0], staleFront(100, 100));
        std::uint32_t result = 0;
        std::vector<std::uint16_t> part = readThroughOurs(kFrontBuffer, 10, 20, 30, 25, &result);
        EXPECT_EQ(result, 1u);
        int wrong = 0;
        for (int y = 0; y < 25; ++y) {
            for (int x = 0; x < 30; ++x) {
                wrong += part[static_cast<std::size_t>(y) * 30 + x] != expectedAt(10 + x, 20 + y) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << "a part read";
        EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), expected);
        if (row.inFrame) {
            std::vector<std::uint16_t> shown;
            for (int y = 0; y < row.clientHeight; ++y) {
                for (int x = 0; x < row.clientWidth; ++x) {
                    shown.push_back(expected[static_cast<std::size_t>(y) * 320 + x]);
                }
            }
            EXPECT_EQ(wrongShown(shown, nullptr), 0) << "the window shows the same";
        }
    }
}

TEST_F(FrontBufferTest, ASwapWhileMinimisedIsTheFrontBufferOfAGameThatUsesIt)
{
    openWindow(320, 240, 320, 240, false);
    swapIn(frameA);
    readThroughOurs(kFrontBuffer, 0, 0, 8, 8);  // a thumbnail's first look
    ShowWindow(window_, SW_MINIMIZE);
    swapIn(frameB);
    EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), framePixels(320, 240, frameB));
    ShowWindow(window_, SW_RESTORE);
    redrawNow(window_);
    EXPECT_EQ(wrongShown(framePixels(320, 240, frameB), nullptr), 0) << "restored, the window shows it";
}

// A game that goes on swapping while minimised, never having touched the
// front buffer: each swap is the front buffer, as on the board, for its
// reads and locks and for the picture once the window is restored.
TEST_F(FrontBufferTest, SwapsWhileMinimisedAreTheFrontBufferAndTheRestoredPicture)
{
    {
        SCOPED_TRACE("frame A shown, minimised, frame B swapped twice");
        openWindow(320, 240, 320, 240, true);
        swapIn(frameA);
        ShowWindow(window_, SW_MINIMIZE);
        swapIn(frameB);
        swapIn(frameB);
        const std::vector<std::uint16_t> b = framePixels(320, 240, frameB);
        EXPECT_EQ(differing(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), b), 0) << "a front read";
        LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
        ASSERT_EQ(glide().lfbLock(kLockReadOnly, kFrontBuffer, kWriteModeAny, 0, 0, &information), 1u);
        int wrongLocked = 0;
        for (int y = 0; y < 240; ++y) {
            const auto* locked = reinterpret_cast<const std::uint16_t*>(
                static_cast<const unsigned char*>(information.pointer) + y * information.stride);
            for (int x = 0; x < 320; ++x) {
                wrongLocked += locked[x] != frameB(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(wrongLocked, 0) << "behind a read lock";
        EXPECT_EQ(glide().lfbUnlock(kLockReadOnly, kFrontBuffer), 1u);
        ShowWindow(window_, SW_RESTORE);
        redrawNow(window_);
        EXPECT_EQ(wrongShown(b, kStandardGamma), 0) << "restored, the window shows it through the gamma";
    }
    {
        SCOPED_TRACE("minimised before any frame is held, frame B swapped, one pixel written");
        TearDown();
        SetUp();
        openWindow(320, 240, 320, 240, false);
        fill(kFrontBuffer, staleFront);
        ShowWindow(window_, SW_MINIMIZE);
        swapIn(frameB);
        const std::uint16_t pixel = 0x1234;
        ASSERT_EQ(glide().lfbWriteRegion(kFrontBuffer, 7, 5, kSourceFormat565, 1, 1, 2, &pixel), 1u);
        std::vector<std::uint16_t> expected = framePixels(320, 240, frameB);
        expected[5 * 320 + 7] = pixel;
        EXPECT_EQ(readThroughOurs(kFrontBuffer, 100, 100, 1, 1)[0], frameB(100, 100)) << "a read elsewhere";
        EXPECT_EQ(differing(readThroughOurs(kFrontBuffer, 0, 0, 320, 240), expected), 0) << "a read of it all";
        ShowWindow(window_, SW_RESTORE);
        redrawNow(window_);
        EXPECT_EQ(wrongShown(expected, nullptr), 0) << "restored, the window shows frame B and the pixel";
    }
}

TEST_F(FrontBufferTest, AReadUnderTheGamesWriteLockFindsWhatItWrote)
{
    openWindow(320, 240, 320, 240, false);
    swapIn(frameA);
    LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
    ASSERT_EQ(glide().lfbLock(kLockWriteOnly, kFrontBuffer, kWriteModeAny, 0, 0, &information), 1u);
    ASSERT_NE(information.pointer, nullptr);
    static_cast<std::uint16_t*>(information.pointer)[0] = 0x1234;
    EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 2, 1), (std::vector<std::uint16_t>{0x1234, frameA(1, 0)}));
    EXPECT_EQ(glide().lfbUnlock(kLockWriteOnly, kFrontBuffer), 1u);
    EXPECT_EQ(readThroughOurs(kFrontBuffer, 0, 0, 1, 1)[0], 0x1234) << "and after the unlock";
}

// 3dfx's readback test: a block written into the back buffer, swapped, and
// read back from the front buffer.
TEST_F(FrontBufferTest, ABlockWrittenToTheBackBufferAndSwappedReadsBackFromTheFrontBuffer)
{
    openWindow(640, 480, 640, 480, false);
    std::vector<std::uint16_t> block;
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            block.push_back(static_cast<std::uint16_t>((x * 1021 + y * 331) ^ 0x5A5A));
        }
    }
    ASSERT_EQ(glide().lfbWriteRegion(kBackBuffer, 0, 0, kSourceFormat565, 64, 64, 128, block.data()), 1u);
    glide().bufferSwap(1);
    std::vector<std::uint16_t> readBack(64 * 64, 0);
    ASSERT_EQ(glide().lfbReadRegion(kFrontBuffer, 0, 0, 64, 64, 128, readBack.data()), 1u);
    EXPECT_EQ(readBack, block);
}

// Our functions behind the front-buffer path are reached by a jump from the
// export: each must still give the game's stack, registers and x87 stack
// back as a stdcall entry does, and hand back the runtime's answer.
TEST_F(FrontBufferTest, OnTheFrontBufferPathEveryEntryReturnsAsAStdcallEntryDoes)
{
    openWindow(320, 240, 320, 240, false);
    swapIn(frameB);
    LockInformation information{sizeof(LockInformation), nullptr, 0, 0, 0};
    std::vector<std::uint16_t> pixels(64 * 48, 0x1234);
    auto where = [](const void* pointer) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)); };
    const struct {
        int index;
        std::vector<std::uint32_t> words;
        std::uint32_t answer;
    } calls[] = {
        {EntryIndex::grLfbReadRegion, {kFrontBuffer, 250, 200, 64, 40, 128, where(pixels.data())}, 1},
        {EntryIndex::grLfbReadRegion, {kFrontBuffer, 10, 20, 64, 48, 128, where(pixels.data())}, 1},
        {EntryIndex::grLfbWriteRegion, {kFrontBuffer, 10, 20, kSourceFormat565, 64, 48, 128, where(pixels.data())}, 1},
        {EntryIndex::grLfbLock, {kLockWriteOnly, kFrontBuffer, kWriteMode565, 0, 0, where(&information)}, 1},
        {EntryIndex::grLfbUnlock, {kLockWriteOnly, kFrontBuffer}, 1},
        {EntryIndex::grRenderBuffer, {kFrontBuffer}, kEaxBeforeCall},
        {EntryIndex::grRenderBuffer, {kBackBuffer}, kEaxBeforeCall},
    };
    for (const auto& call : calls) {
        SCOPED_TRACE(kEntryList[call.index].functionName);
        const void* entry =
            reinterpret_cast<const void*>(GetProcAddress(loaded_.ours, kEntryList[call.index].decoratedName));
        ASSERT_NE(entry, nullptr);
        WordCallOutcome outcome = callWithWords(entry, call.words.data(), static_cast<int>(call.words.size()));
        EXPECT_EQ(outcome.stackImbalance, 0);
        EXPECT_EQ(outcome.floatsPushed, 0);
        EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
        if (call.answer != kEaxBeforeCall) {
            EXPECT_EQ(outcome.eax, call.answer);
        }
    }
}

}  // namespace
