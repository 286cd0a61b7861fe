#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "window_surface.h"
#include "windowed_fixture.h"

namespace {

using WindowSurfaceTest = WindowedTest;
using Names = std::vector<std::string>;

// With BI_BITFIELDS the colour entries hold channel masks, not colours. The bytes are copied out
// because reading the entry through a DWORD pointer would break the aliasing rules.
DWORD maskAt(const SurfaceBitmapInfo& info, int entry)
{
    DWORD mask;
    std::memcpy(&mask, &info.colours[entry], sizeof mask);
    return mask;
}

// For calls that return a handle, the fake records the result after the arguments, so GetDC's DC
// is item 1 and CreateDIBSection's bitmap is item 6. Both lookups use at(), which throws when the
// call or the item is missing.
std::uintptr_t handedOut(const char* name, std::size_t argument, int occurrence = 0)
{
    return callsNamed(name).at(occurrence).arguments.at(argument);
}

struct DescriptionCase {
    RECT rectangle;
    LONG headerWidth;
    LONG headerHeight;
    std::int32_t rowStride;
    int blitWidth;
    int blitHeight;
};

// Row widths are rounded up to a multiple of 4 pixels: 637 becomes 640, which at 2 bytes a pixel
// is a stride of 1280. The blit keeps the true 637, so the padding is not shown. The last
// rectangle does not start at 0, and only its 100 by 50 size may count.
const DescriptionCase kDescriptionCases[] = {
    {{0, 0, 637, 400}, 640, -400, 1280, 637, 400},
    {{0, 0, 640, 480}, 640, -480, 1280, 640, 480},
    {{0, 0, 1, 1}, 4, -1, 8, 1, 1},
    {{10, 20, 110, 70}, 100, -50, 200, 100, 50},
};

// On a 16-bit display, where the frame is read into the bitmap itself.
TEST_F(WindowSurfaceTest, BitmapDescriptionStrideAndBlitFollowTheRectangle)
{
    fake.bitsPerPixel = 16;
    for (const DescriptionCase& sample : kDescriptionCases) {
        const RECT& r = sample.rectangle;
        SCOPED_TRACE(testing::Message() << "rectangle " << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        fake.calls.clear();
        WindowSurface surface(kWindow, &r);

        const BITMAPINFOHEADER& header = fake.lastBitmapInfo.header;
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, sample.headerWidth);
        EXPECT_EQ(header.biHeight, sample.headerHeight);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 16);
        EXPECT_EQ(header.biCompression, 3u);
        // BI_BITFIELDS wants the image size given.
        EXPECT_EQ(header.biSizeImage, static_cast<DWORD>(sample.rowStride * -sample.headerHeight));
        EXPECT_EQ(header.biClrUsed, 0u);
        EXPECT_EQ(header.biClrImportant, 0u);
        EXPECT_EQ(maskAt(fake.lastBitmapInfo, 0), 0xF800u);
        EXPECT_EQ(maskAt(fake.lastBitmapInfo, 1), 0x07E0u);
        EXPECT_EQ(maskAt(fake.lastBitmapInfo, 2), 0x001Fu);
        EXPECT_EQ(surface.rowStride(), sample.rowStride);

        // CreateDIBSection(memory DC, description, DIB_RGB_COLORS, &bits, no section, offset 0)
        std::uintptr_t memoryDC = handedOut("CreateCompatibleDC", 1);
        EXPECT_EQ(handedOut("CreateCompatibleDC", 0), 0u);
        const FakeCall dib = callsNamed("CreateDIBSection").at(0);
        EXPECT_EQ(dib.arguments[0], memoryDC);
        EXPECT_EQ(dib.arguments[2], 0u);
        EXPECT_EQ(dib.arguments[4], 0u);
        EXPECT_EQ(dib.arguments[5], 0u);
        std::uintptr_t bitmap = dib.arguments[6];
        EXPECT_EQ(word(surface.bitmap()), bitmap);
        EXPECT_EQ(word(surface.memoryDC()), memoryDC);
        ASSERT_EQ(fake.dibMemory.count(bitmap), 1u);
        // At 16 bits there is no separate frame buffer: the frame's pixels are the bitmap's own
        // memory.
        EXPECT_EQ(surface.pixels(), static_cast<void*>(fake.dibMemory[bitmap].bytes.get()));
        EXPECT_EQ(fake.dibMemory[bitmap].size, static_cast<std::size_t>(sample.rowStride) * -sample.headerHeight);
        EXPECT_EQ(handedOut("SelectObject", 0), memoryDC);
        EXPECT_EQ(handedOut("SelectObject", 1), bitmap);

        fake.calls.clear();
        surface.present(sample.blitWidth, sample.blitHeight);
        std::vector<FakeCall> blits = callsNamed("BitBlt");
        ASSERT_EQ(blits.size(), 1u);
        // The blit goes to the top left corner of the window's DC and starts at (0, 0) in the
        // memory DC, even for the rectangle at (10, 20). The last word is SRCCOPY, a plain copy.
        std::vector<std::uintptr_t> expected = {handedOut("GetDC", 1), 0, 0, word(sample.blitWidth),
                                                word(sample.blitHeight), memoryDC, 0, 0, 0xCC0020};
        EXPECT_EQ(blits[0].arguments, expected);
        surface.release();
    }
    EXPECT_EQ(fake.strayDeletions, 0);
    EXPECT_TRUE(fake.liveObjects.empty());
}

TEST_F(WindowSurfaceTest, TheBitmapHasTheRectanglesSizeWhateverTheClient)
{
    // Deliberately different from the rectangle given, so a surface that measured the client for
    // itself would get the wrong width and height.
    fake.clientRect = RECT{0, 0, 301, 200};
    const RECT given{0, 0, 64, 48};
    WindowSurface surface(kWindow, &given);

    EXPECT_EQ(countCalls("GetClientRect"), 0) << "the client is the open's business";
    EXPECT_EQ(fake.lastBitmapInfo.header.biWidth, bitmapRowPixels(64));
    EXPECT_EQ(fake.lastBitmapInfo.header.biHeight, -48);
    EXPECT_EQ(surface.rectangle().right, 64);
    EXPECT_EQ(surface.rectangle().bottom, 48);
    EXPECT_EQ(surface.window(), kWindow);
    surface.release();
}

TEST_F(WindowSurfaceTest, OnlyAPaletteDisplayGetsAPaletteAndItIsTheHalftoneOne)
{
    for (bool paletteDevice : {false, true}) {
        SCOPED_TRACE(paletteDevice ? "palette display" : "display without a palette");
        startAfresh();
        fake.paletteDevice = paletteDevice;
        fake.bitsPerPixel = paletteDevice ? 8 : 24;
        RECT area{0, 0, 32, 16};
        WindowSurface surface(kWindow, &area);

        EXPECT_EQ(surface.display().bitsPerPixel, fake.bitsPerPixel);
        EXPECT_EQ(surface.display().palette, paletteDevice);
        EXPECT_EQ(countCalls("CreateHalftonePalette"), paletteDevice ? 1 : 0);
        EXPECT_EQ(word(surface.palette()), paletteDevice ? handedOut("CreateHalftonePalette", 1) : 0u);
        // Nothing is realised on the screen: that would remap the whole desktop.
        EXPECT_EQ(countCalls("RealizePalette"), 0);
        if (paletteDevice) {
            // A second build gives the first palette back before making the next.
            std::uintptr_t first = word(surface.palette());
            // Cleared so that the first DeleteObject found below is the one from this second
            // build. The old palette is out only once, and a build that merely replaced the handle
            // would leak it.
            fake.calls.clear();
            surface.buildPalette();
            EXPECT_EQ(handedOut("DeleteObject", 0), first);
            EXPECT_EQ(word(surface.palette()), handedOut("CreateHalftonePalette", 1));
        }
        surface.release();
        EXPECT_EQ(fake.strayDeletions, 0);
        EXPECT_TRUE(fake.liveObjects.empty());
    }
}

TEST_F(WindowSurfaceTest, ConstructionLooksAtTheWindowsDisplayAndGivesItsDCBack)
{
    RECT area{0, 0, 32, 16};
    WindowSurface surface(kWindow, &area);

    EXPECT_EQ(handedOut("GetDC", 0), word(kWindow));
    std::uintptr_t target = handedOut("GetDC", 1);
    EXPECT_EQ(callsNamed("ReleaseDC").at(0).arguments, (std::vector<std::uintptr_t>{word(kWindow), target}));
    EXPECT_EQ(handedOut("GetDeviceCaps", 0), target);
    // The DC used to look at the display must already be back when the constructor returns, since
    // the surface keeps no window DC between blits.
    EXPECT_EQ(fake.liveObjects.count(target), 0u);
    EXPECT_EQ(surface.display().bitsPerPixel, 24);
    surface.release();
}

TEST_F(WindowSurfaceTest, PresentBlitsWithThePaletteSelectedAndHandsTheDCBackAsItWas)
{
    const std::uintptr_t kApplicationPalette = 0xE0;
    const int kApplicationMode = HALFTONE;
    struct Case {
        const char* what;
        LONG clientWidth;
        LONG clientHeight;
        const char* blit;
    };
    const Case cases[] = {
        {"own size", 637, 400, "BitBlt"},
        {"resized", 900, 700, "BitBlt"},
    };
    for (bool ownDC : {false, true}) {
        for (const Case& sample : cases) {
            SCOPED_TRACE(testing::Message() << sample.what << (ownDC ? ", own DC" : ", common DC"));
            startAfresh();
            fake.paletteDevice = true;
            fake.bitsPerPixel = 8;
            fake.ownDC = ownDC;
            // A window with its own DC gets that same DC on every GetDC, with whatever was last
            // selected into it. The application's palette and stretch mode are put there first, to
            // see whether present leaves them as they were.
            fake.dcState[kOwnDC] = FakeDcState{kApplicationPalette, kApplicationMode};
            RECT area{0, 0, 637, 400};
            WindowSurface surface(kWindow, &area);
            fake.calls.clear();

            surface.present(sample.clientWidth, sample.clientHeight);

            std::uintptr_t target = handedOut("GetDC", 1);
            EXPECT_EQ(handedOut("GetDC", 0), word(kWindow));
            EXPECT_EQ(callsNamed("SelectPalette").at(0).arguments,
                      (std::vector<std::uintptr_t>{target, word(surface.palette()), FALSE}));
            EXPECT_EQ(handedOut("RealizePalette", 0), target);
            ASSERT_EQ(countCalls(sample.blit), 1);
            EXPECT_EQ(handedOut(sample.blit, 0), target);
            // The blit happened with our palette selected and realized.
            Names names = callNames();
            auto blit = std::find(names.begin(), names.end(), sample.blit) - names.begin();
            auto realized = std::find(names.begin(), names.end(), "RealizePalette") - names.begin();
            // The palette must be realized before the blit, because GDI matches colours against
            // the system palette as it stands at that moment.
            EXPECT_LT(realized, blit);
            EXPECT_EQ(callsNamed("ReleaseDC").at(0).arguments, (std::vector<std::uintptr_t>{word(kWindow), target}));
            // ReleaseDC comes last, so the palette and the mode must be put back while the DC is
            // still held.
            EXPECT_EQ(fake.calls.back().name, "ReleaseDC");
            if (ownDC) {
                EXPECT_EQ(fake.dcState[kOwnDC].palette, kApplicationPalette);
                EXPECT_EQ(fake.dcState[kOwnDC].stretchMode, kApplicationMode);
            }
            surface.release();
        }
    }
}

TEST_F(WindowSurfaceTest, WithoutAPaletteDisplayTheSwapDoesNoPaletteWork)
{
    for (int bits : {16, 24, 32}) {
        SCOPED_TRACE(testing::Message() << bits << " bits");
        startAfresh();
        fake.bitsPerPixel = bits;
        RECT area{0, 0, 64, 48};
        WindowSurface surface(kWindow, &area);
        // 64 is the frame's own width and 128 needs scaling, so both ways of showing the frame are
        // checked for palette work. Which blit does it is left open; there must be exactly one.
        for (LONG clientWidth : {64, 128}) {
            fake.calls.clear();
            surface.present(clientWidth, 48);
            EXPECT_EQ(countCalls("BitBlt") + countCalls("StretchBlt"), 1);
            EXPECT_EQ(countCalls("SelectPalette") + countCalls("RealizePalette") + countCalls("CreateHalftonePalette"),
                      0);
        }
        // The display turns to 256 colours mid-game: from then on the blit
        // goes through the halftone palette.
        fake.bitsPerPixel = 8;
        fake.paletteDevice = true;
        fake.calls.clear();
        // No followDisplay call comes first, so present has to notice the change of depth itself
        // and make the palette before its blit.
        surface.present(64, 48);
        ASSERT_EQ(countCalls("CreateHalftonePalette"), 1);
        EXPECT_EQ(callsNamed("SelectPalette").at(0).arguments[1], word(surface.palette()));
        fake.calls.clear();
        surface.present(64, 48);
        // The palette is made once and kept, but it is realized again for each blit.
        EXPECT_EQ(countCalls("CreateHalftonePalette"), 0);
        EXPECT_EQ(countCalls("RealizePalette"), 1);
        surface.release();
        EXPECT_TRUE(fake.liveObjects.empty());
    }
}

int depthQuestions()
{
    int asked = 0;
    for (const FakeCall& call : callsNamed("GetDeviceCaps")) {
        asked += call.arguments.at(1) == BITSPIXEL ? 1 : 0;
    }
    return asked;
}

// Where no one reports the display's changes, the surface looks for them at
// every present without asking the depth itself (under Wine that costs as
// much as a whole swap): a palette mode at once, since the picture's colours
// are wrong without its palette; another depth, which GDI's blit converts
// meanwhile, at the first present a second after the last look. The count
// wraps within the test.
TEST_F(WindowSurfaceTest, WithoutReportsAPaletteModeIsFollowedAtOnceAndAnotherDepthWithinASecond)
{
    for (int bits : {16, 8}) {
        SCOPED_TRACE(testing::Message() << "to " << bits << " bits");
        startAfresh();
        RECT area{0, 0, 64, 48};
        WindowSurface surface(kWindow, &area);
        ASSERT_TRUE(surface.truecolour());
        for (int present = 0; present < 3; ++present) {
            fake.tickCount += kDepthLookMilliseconds;
            fake.calls.clear();
            surface.present(64, 48);
            EXPECT_EQ(depthQuestions(), 1) << "a second on, present " << present;
            fake.tickCount += kDepthLookMilliseconds - 1;
            fake.calls.clear();
            surface.present(64, 48);
            EXPECT_EQ(depthQuestions(), 0) << "within the second, present " << present;
            EXPECT_EQ(countCalls("BitBlt"), 1);
        }
        fake.bitsPerPixel = bits;
        fake.paletteDevice = bits == 8;
        fake.calls.clear();
        surface.present(64, 48);
        if (bits == 8) {
            EXPECT_EQ(surface.display().bitsPerPixel, 8) << "a palette mode waits for nothing";
            EXPECT_EQ(countCalls("CreateHalftonePalette"), 1);
            EXPECT_EQ(countCalls("RealizePalette"), 1);
        } else {
            EXPECT_TRUE(surface.truecolour()) << "followed before its time";
            EXPECT_EQ(countCalls("BitBlt"), 1) << "the old bitmap shows meanwhile";
            fake.tickCount += 1;
            surface.present(64, 48);
            EXPECT_FALSE(surface.truecolour()) << "not followed a second after the last look";
            EXPECT_EQ(surface.display().bitsPerPixel, 16);
        }
        surface.release();
        EXPECT_TRUE(fake.liveObjects.empty());
    }
}

// Whatever the order, GDI must be left holding nothing of ours: every object
// given back once, no bitmap deleted while a DC still holds it (GDI refuses
// that, and the bitmap lives on), and no DC left with our palette selected,
// even the one DC an own-DC window keeps across ReleaseDC.
TEST_F(WindowSurfaceTest, ReleaseGivesBackEveryObjectOnceAndLeavesNothingSelected)
{
    for (bool ownDC : {false, true}) {
        SCOPED_TRACE(ownDC ? "own-DC window" : "window DC of the class");
        startAfresh();
        fake.paletteDevice = true;
        fake.bitsPerPixel = 8;
        fake.ownDC = ownDC;
        RECT area{0, 0, 64, 48};
        WindowSurface surface(kWindow, &area);
        surface.present(64, 48);
        std::uintptr_t palette = word(surface.palette());
        ASSERT_NE(palette, 0u);
        ASSERT_NE(surface.bitmap(), nullptr);
        ASSERT_NE(surface.memoryDC(), nullptr);

        surface.release();

        EXPECT_TRUE(fake.liveObjects.empty()) << fake.liveObjects.size() << " objects still out";
        EXPECT_EQ(fake.refusedDeletions, 0) << "a bitmap deleted while still selected";
        EXPECT_EQ(fake.strayDeletions, 0) << "given back twice, or never handed out";
        for (const auto& dc : fake.dcState) {
            EXPECT_NE(dc.second.palette, palette) << "our palette left selected into DC " << dc.first;
        }
        EXPECT_EQ(surface.palette(), nullptr);
        EXPECT_EQ(surface.bitmap(), nullptr);
        EXPECT_EQ(surface.memoryDC(), nullptr);
        // The pixel memory is gone with the bitmap.
        EXPECT_EQ(surface.pixels(), nullptr);

        fake.calls.clear();
        surface.release();
        EXPECT_TRUE(fake.calls.empty());
        EXPECT_EQ(fake.strayDeletions, 0);
    }
}

TEST_F(WindowSurfaceTest, FailedBitmapLeavesNoPixelsButStillBlitsFromTheMemoryDC)
{
    fake.dibFails = true;
    RECT area{0, 0, 64, 48};
    WindowSurface surface(kWindow, &area);
    EXPECT_EQ(surface.pixels(), nullptr);
    EXPECT_EQ(surface.bitmap(), nullptr);

    fake.calls.clear();
    surface.present(64, 48);
    ASSERT_EQ(countCalls("BitBlt"), 1);
    // The surface keeps its memory DC without a bitmap of its own, and present does not check for
    // that; it still makes its one blit.
    EXPECT_EQ(handedOut("BitBlt", 5), word(surface.memoryDC()));
    surface.release();
    EXPECT_TRUE(fake.liveObjects.empty());
}

// A bitmap that no DC holds could never be shown: it is given back at once,
// with the DC if there is one, and the surface holds nothing.
TEST_F(WindowSurfaceTest, BitmapThatNoDCHoldsIsGivenBackAtOnce)
{
    struct Case {
        const char* what;
        bool memoryDCFails;
        bool bitmapSelectFails;
    };
    const Case cases[] = {
        {"no memory DC", true, false},
        {"the bitmap not selected", false, true},
    };
    for (const Case& sample : cases) {
        for (int bits : {16, 32}) {
            SCOPED_TRACE(testing::Message() << sample.what << ", " << bits << " bits");
            startAfresh();
            fake.bitsPerPixel = bits;
            fake.memoryDCFails = sample.memoryDCFails;
            fake.bitmapSelectFails = sample.bitmapSelectFails;
            RECT area{0, 0, 64, 48};
            WindowSurface surface(kWindow, &area);

            ASSERT_EQ(countCalls("CreateDIBSection"), 1);
            // Makes sure that the case fails where it is meant to: the bitmap exists, and only the
            // step that puts it into a DC goes wrong.
            EXPECT_NE(handedOut("CreateDIBSection", 6), 0u) << "the bitmap itself was made";
            EXPECT_EQ(surface.pixels(), nullptr);
            EXPECT_EQ(surface.bitmap(), nullptr);
            EXPECT_EQ(surface.memoryDC(), nullptr);
            EXPECT_TRUE(fake.liveObjects.empty()) << fake.liveObjects.size() << " objects still out";
            surface.release();
            EXPECT_EQ(fake.strayDeletions, 0);
            // Balanced counts catch an object that was made and lost, even if the set of live
            // objects had missed it.
            EXPECT_EQ(fake.creations, fake.deletions);
        }
    }
}

// Each channel widened to 8 bits by repeating its top bits.
std::uint32_t replicated(std::uint16_t pixel)
{
    // For 0x8421 red is 16, green 33 and blue 1. They widen to 16 x 8 + 4 = 132, 33 x 4 + 2 = 134
    // and 8, which gives 0x848608. Repeating the top bits takes 0 to 0 and 31 to 255, so black and
    // white stay exact.
    std::uint32_t r = pixel >> 11;
    std::uint32_t g = (pixel >> 5) & 0x3F;
    std::uint32_t b = pixel & 0x1F;
    return (r << 3 | r >> 2) << 16 | (g << 2 | g >> 4) << 8 | (b << 3 | b >> 2);
}

// Tables whose every entry shows which one was used: in 32 bits the
// pixel's top 11 bits above its low 5, in 5:6:5 the pixel inverted.
const GammaTables& markedTables()
{
    // Static, so the tables outlive the call and a surface may go on using them for a later change
    // of depth.
    static GammaTables tables;
    for (std::uint32_t i = 0; i < kRedGreenEntries; ++i) {
        // The pixel 0x1357 has 0x9A above and 0x17 below, so it shows as 0x9A17 in 32 bits. In
        // 5:6:5 the two inverted parts join to 0xECA8, the complement of 0x1357. A wrong index or
        // a mixed-up table shows at once.
        tables.redGreen32[i] = i << 8;
        tables.redGreen565[i] = (~i & 0x7FF) << 5;
    }
    for (std::uint32_t i = 0; i < kBlueEntries; ++i) {
        tables.blue32[i] = i;
        tables.blue565[i] = ~i & 0x1F;
    }
    return tables;
}

TEST_F(WindowSurfaceTest, BitmapFollowsTheDisplayAndTheFrameRowsConvertIntoIt)
{
    struct Case {
        int bitsPerPixel;
        bool paletteDevice;
        WORD bitmapBits;
    };
    const Case cases[] = {{16, false, 16}, {24, false, 32}, {32, false, 32}, {8, true, 32}};
    constexpr LONG kWidth = 5;  // a last pixel without a pair
    constexpr LONG kRowPixels = 8;
    for (const Case& sample : cases) {
        for (bool gamma : {false, true}) {
            SCOPED_TRACE(testing::Message() << sample.bitsPerPixel << " bits, " << (gamma ? "gamma" : "raw"));
            startAfresh();
            fake.bitsPerPixel = sample.bitsPerPixel;
            fake.paletteDevice = sample.paletteDevice;
            RECT area{0, 0, kWidth, 2};
            WindowSurface surface(kWindow, &area);

            const BITMAPINFOHEADER& header = fake.lastBitmapInfo.header;
            ASSERT_EQ(header.biBitCount, sample.bitmapBits);
            EXPECT_EQ(header.biCompression, static_cast<DWORD>(sample.bitmapBits == 16 ? BI_BITFIELDS : BI_RGB));
            EXPECT_EQ(header.biSizeImage, static_cast<DWORD>(kRowPixels * sample.bitmapBits / 8 * 2));
            // The frame is read as 5:6:5 whatever the bitmap holds.
            EXPECT_EQ(surface.rowStride(), kRowPixels * 2);
            const FakeDibMemory& dib = fake.dibMemory.at(word(surface.bitmap()));
            bool readIntoTheBitmap = surface.pixels() == static_cast<void*>(dib.bytes.get());
            EXPECT_EQ(readIntoTheBitmap, sample.bitmapBits == 16);

            // The read wrote both rows; only the second is converted.
            std::uint16_t* frame = surface.pixels();
            for (LONG i = 0; i < 2 * kRowPixels; ++i) {
                // The factor is odd, so the 16 products stay different after they are cut to 16
                // bits, and a pixel taken from the wrong place cannot match by chance.
                frame[i] = static_cast<std::uint16_t>(0x8421 * (i + 1));
            }
            // Begins at row 1 and converts one row, which leaves row 0 as a check that nothing
            // outside the given rows is touched.
            surface.convertRows(gamma ? &markedTables() : nullptr, 1, 1, kWidth);

            // The frame stays held as it was read, wherever it is held now.
            ASSERT_NE(surface.pixels(), nullptr);
            for (LONG x = 0; x < kWidth; ++x) {
                EXPECT_EQ(surface.pixels()[x], static_cast<std::uint16_t>(0x8421 * (x + 1))) << x;
                EXPECT_EQ(surface.pixels()[kRowPixels + x], static_cast<std::uint16_t>(0x8421 * (kRowPixels + x + 1)))
                    << x;
            }

            for (LONG x = 0; x < kWidth; ++x) {
                std::uint16_t first = static_cast<std::uint16_t>(0x8421 * (x + 1));
                std::uint16_t second = static_cast<std::uint16_t>(0x8421 * (kRowPixels + x + 1));
                if (sample.bitmapBits == 16) {
                    const auto* shown = reinterpret_cast<const std::uint16_t*>(dib.bytes.get());
                    // At 16 bits the frame was read into this same memory, so the row that was not
                    // converted still shows its raw pixels. In the 32-bit bitmap below it is still
                    // zero, because nothing was written there.
                    EXPECT_EQ(shown[x], first) << x;
                    EXPECT_EQ(shown[kRowPixels + x], gamma ? static_cast<std::uint16_t>(~second) : second) << x;
                } else {
                    const auto* shown = reinterpret_cast<const std::uint32_t*>(dib.bytes.get());
                    EXPECT_EQ(shown[x], 0u) << x;
                    std::uint32_t expected = gamma ? (second >> 5) << 8 | (second & 0x1F) : replicated(second);
                    EXPECT_EQ(shown[kRowPixels + x], expected) << x;
                }
            }
            surface.release();
        }
    }
}

// A change of depth makes the picture for the new one from the raw frame
// held, through the gamma it was last made with, and the next frame's rows
// go on converting into the new bitmap.
TEST_F(WindowSurfaceTest, TheRawFrameIsHeldAcrossChangesOfDepthAndThePictureMadeFromIt)
{
    constexpr LONG kWidth = 5;
    constexpr LONG kRowPixels = 8;
    for (bool gamma : {false, true}) {
        SCOPED_TRACE(gamma ? "gamma" : "raw");
        startAfresh();
        fake.bitsPerPixel = 32;
        RECT area{0, 0, kWidth, 2};
        WindowSurface surface(kWindow, &area);
        const GammaTables* tables = gamma ? &markedTables() : nullptr;
        auto rawAt = [](LONG i) { return static_cast<std::uint16_t>(0x1357 * (i + 3)); };
        for (LONG i = 0; i < 2 * kRowPixels; ++i) {
            // Fills the padding pixels as well, so a conversion that took the wrong row length
            // would pick up values that do not match.
            surface.pixels()[i] = rawAt(i);
        }
        surface.convertRows(tables, 0, 2, kWidth);

        // Starting from 32 bits, the depths move between the two bitmap formats in both
        // directions. 8 and 24 both use a 32-bit bitmap, the first of them with a palette.
        for (int bits : {16, 8, 16, 24}) {
            SCOPED_TRACE(testing::Message() << "now " << bits << " bits");
            // No convertRows call follows, so followDisplay must itself make the picture from the
            // held frame, using the tables of the last conversion.
            surface.followDisplay(DisplayDepth{bits, bits == 8});
            ASSERT_EQ(surface.truecolour(), bits != 16);
            ASSERT_NE(surface.pixels(), nullptr);
            // Looked up again after each change, since a new format means a new bitmap and the old
            // one's memory no longer counts.
            const FakeDibMemory& dib = fake.dibMemory.at(word(surface.bitmap()));
            for (LONG row = 0; row < 2; ++row) {
                for (LONG x = 0; x < kWidth; ++x) {
                    std::uint16_t raw = rawAt(row * kRowPixels + x);
                    // The raw frame must come through each change unaltered. Were the inverted
                    // 16-bit picture taken for the frame, the next change would put it through the
                    // gamma a second time.
                    EXPECT_EQ(surface.pixels()[row * kRowPixels + x], raw) << x << "," << row;
                    if (bits == 16) {
                        const auto* shown = reinterpret_cast<const std::uint16_t*>(dib.bytes.get());
                        EXPECT_EQ(shown[row * kRowPixels + x], gamma ? static_cast<std::uint16_t>(~raw) : raw);
                    } else {
                        const auto* shown = reinterpret_cast<const std::uint32_t*>(dib.bytes.get());
                        EXPECT_EQ(shown[row * kRowPixels + x], gamma ? (raw >> 5) << 8 | (raw & 0x1F) : replicated(raw));
                    }
                }
            }
        }
        surface.release();
        EXPECT_EQ(fake.strayDeletions, 0);
        EXPECT_TRUE(fake.liveObjects.empty());
    }
}

}  // namespace
