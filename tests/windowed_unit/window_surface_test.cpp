/*
 * Builds WindowSurface objects directly, without opening the module, and checks the GDI calls they
 * make and the handles they pass. The fakes log handles as they give them out, so a test can
 * follow one from the call that made it into the calls that use it. Construction makes a memory
 * DC, a 16-bit bitmap selected into it and a palette; present copies the bitmap to the window, and
 * release gives the objects back. The tests call release themselves, and several then check that
 * no object is left alive. The last test pins the order of the virtual functions in the vtable.
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "window_surface.h"
#include "windowed_fixture.h"

namespace {

using WindowSurfaceTest = WindowedTest;
using Names = std::vector<std::string>;

// In a bit-field bitmap the entries after the header are 32-bit channel masks and not colours, so
// one is copied out whole as a DWORD.
DWORD maskAt(const SurfaceBitmapInfo& info, int entry)
{
    DWORD mask;
    std::memcpy(&mask, &info.colours[entry], sizeof mask);
    return mask;
}

// Fetches one logged argument. The log puts a new handle after the call's own arguments: for
// CreateCompatibleDC, 0 is the DC passed in and 1 the DC made. A missing call or argument makes
// at() throw, which fails the test instead of reading past the end.
std::uintptr_t handedOut(const char* name, std::size_t argument, int occurrence = 0)
{
    return callsNamed(name).at(occurrence).arguments.at(argument);
}

// A rectangle and the bitmap it must lead to. The header width is rounded up to 4 pixels, so 637
// gives 640 and a stride of 1280 bytes, while the blit keeps 637. The header height is negative,
// which makes row 0 the top row.
struct DescriptionCase {
    RECT rectangle;
    LONG headerWidth;
    LONG headerHeight;
    std::int32_t rowStride;
    int blitWidth;
    int blitHeight;
};

const DescriptionCase kDescriptionCases[] = {
    {{0, 0, 637, 400}, 640, -400, 1280, 637, 400},
    {{0, 0, 640, 480}, 640, -480, 1280, 640, 480},
    {{0, 0, 1, 1}, 4, -1, 8, 1, 1},
    {{10, 20, 110, 70}, 100, -50, 200, 100, 50},
};

TEST_F(WindowSurfaceTest, BitmapDescriptionStrideAndBlitFollowTheRectangle)
{
    for (const DescriptionCase& sample : kDescriptionCases) {
        const RECT& r = sample.rectangle;
        SCOPED_TRACE(testing::Message() << "rectangle " << r.left << "," << r.top << "," << r.right << "," << r.bottom);
        // The cases share one set of fakes, and the lookups below take the first call of a name,
        // so calls of the case before must go.
        fake.calls.clear();
        WindowSurface surface(kWindow, &r);

        const BITMAPINFOHEADER& header = fake.lastBitmapInfo.header;
        EXPECT_EQ(header.biSize, 40u);
        EXPECT_EQ(header.biWidth, sample.headerWidth);
        EXPECT_EQ(header.biHeight, sample.headerHeight);
        EXPECT_EQ(header.biPlanes, 1);
        EXPECT_EQ(header.biBitCount, 16);
        // 3 is BI_BITFIELDS, which makes GDI take the channel layout from the three masks; without
        // it 16 bits would mean 5-5-5.
        EXPECT_EQ(header.biCompression, 3u);
        EXPECT_EQ(header.biSizeImage, 0u);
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
        // One past the six arguments of the call: the bitmap handle it returned.
        std::uintptr_t bitmap = dib.arguments[6];
        EXPECT_EQ(word(surface.bitmap()), bitmap);
        EXPECT_EQ(word(surface.memoryDC()), memoryDC);
        ASSERT_EQ(fake.dibMemory.count(bitmap), 1u);
        EXPECT_EQ(surface.pixels(), static_cast<void*>(fake.dibMemory[bitmap].bytes.get()));
        // The minus undoes the top-down sign: 1280 * 400 = 512000 bytes for the first case.
        EXPECT_EQ(fake.dibMemory[bitmap].size, static_cast<std::size_t>(sample.rowStride) * -sample.headerHeight);
        EXPECT_EQ(handedOut("SelectObject", 0), memoryDC);
        EXPECT_EQ(handedOut("SelectObject", 1), bitmap);

        fake.calls.clear();
        surface.present(sample.blitWidth, sample.blitHeight);
        std::vector<FakeCall> blits = callsNamed("BitBlt");
        ASSERT_EQ(blits.size(), 1u);
        // Source and target both start at 0, 0, even for the rectangle at 10, 20: its corner
        // affects the size alone. 0xCC0020 is SRCCOPY, a plain copy.
        std::vector<std::uintptr_t> expected = {handedOut("GetDC", 1), 0, 0, word(sample.blitWidth),
                                                word(sample.blitHeight), memoryDC, 0, 0, 0xCC0020};
        EXPECT_EQ(blits[0].arguments, expected);
        surface.release();
    }
    // Checked after the loop, so a leak or a wrong deletion in any case shows here.
    EXPECT_EQ(fake.strayDeletions, 0);
    EXPECT_TRUE(fake.liveObjects.empty());
}

TEST_F(WindowSurfaceTest, NullRectangleTakesTheClientRectangle)
{
    fake.clientRect = RECT{0, 0, 301, 200};
    WindowSurface surface(kWindow, nullptr);

    ASSERT_FALSE(fake.calls.empty());
    EXPECT_EQ(fake.calls[0].name, "GetClientRect");
    EXPECT_EQ(fake.calls[0].arguments[0], word(kWindow));
    // The bitmap is 304 wide, 301 rounded up to 4, but the rectangle the surface reports keeps the
    // true 301.
    EXPECT_EQ(fake.lastBitmapInfo.header.biWidth, 304);
    EXPECT_EQ(fake.lastBitmapInfo.header.biHeight, -200);
    EXPECT_EQ(surface.rectangle().right, 301);
    EXPECT_EQ(surface.rectangle().bottom, 200);
    EXPECT_EQ(surface.window(), kWindow);
    surface.release();
}

TEST_F(WindowSurfaceTest, GivenRectangleNeverAsksForTheClientRectangle)
{
    RECT area{0, 0, 64, 48};
    WindowSurface surface(kWindow, &area);
    EXPECT_EQ(countCalls("GetClientRect"), 0);
    surface.release();
}

TEST_F(WindowSurfaceTest, PaletteIsAGreyRampOf256)
{
    RECT area{0, 0, 8, 8};
    WindowSurface surface(kWindow, &area);

    // The two words that come before the entries in a LOGPALETTE: the version, 0x300, and the
    // number of entries.
    ASSERT_EQ(fake.lastPaletteHeader.size(), 2u);
    EXPECT_EQ(fake.lastPaletteHeader[0], 0x300);
    EXPECT_EQ(fake.lastPaletteHeader[1], 256);
    ASSERT_EQ(fake.lastPaletteEntries.size(), 256u);
    for (int i = 0; i < 256; ++i) {
        const PALETTEENTRY& entry = fake.lastPaletteEntries[i];
        // The message casts to int because the channels are bytes, which a stream would print as
        // characters.
        EXPECT_TRUE(entry.peRed == i && entry.peGreen == i && entry.peBlue == i && entry.peFlags == 0)
            << "entry " << i << ": " << int(entry.peRed) << "," << int(entry.peGreen) << "," << int(entry.peBlue)
            << " flags " << int(entry.peFlags);
    }
    EXPECT_EQ(word(surface.palette()), handedOut("CreatePalette", 1));
    surface.release();
}

TEST_F(WindowSurfaceTest, ConstructionBuildsBitmapThenRealizesPaletteOnTheScreen)
{
    RECT area{0, 0, 32, 16};
    WindowSurface surface(kWindow, &area);

    // The bitmap is in the memory DC before the palette is made. The palette is then realized on a
    // screen DC, asked for with a null window, and that DC is given back last.
    EXPECT_EQ(callNames(), (Names{"CreateCompatibleDC", "CreateDIBSection", "SelectObject", "CreatePalette", "GetDC",
                                  "SelectPalette", "RealizePalette", "UpdateColors", "ReleaseDC"}));
    std::uintptr_t palette = handedOut("CreatePalette", 1);
    std::uintptr_t screen = handedOut("GetDC", 1);
    EXPECT_EQ(handedOut("GetDC", 0), 0u);
    EXPECT_EQ(callsNamed("SelectPalette")[0].arguments, (std::vector<std::uintptr_t>{screen, palette, FALSE}));
    EXPECT_EQ(handedOut("RealizePalette", 0), screen);
    EXPECT_EQ(handedOut("UpdateColors", 0), screen);
    EXPECT_EQ(callsNamed("ReleaseDC")[0].arguments, (std::vector<std::uintptr_t>{0, screen}));

    // A second build gives the first palette back before making the next.
    fake.calls.clear();
    // The old palette has to be deleted first, as the surface holds one handle and the new palette
    // would overwrite it.
    surface.buildPalette();
    EXPECT_EQ(callNames(), (Names{"DeleteObject", "CreatePalette", "GetDC", "SelectPalette", "RealizePalette",
                                  "UpdateColors", "ReleaseDC"}));
    EXPECT_EQ(handedOut("DeleteObject", 0), palette);
    EXPECT_EQ(word(surface.palette()), handedOut("CreatePalette", 1));
    surface.release();
    EXPECT_EQ(fake.strayDeletions, 0);
    EXPECT_TRUE(fake.liveObjects.empty());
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
        {"resized", 900, 700, "StretchBlt"},
    };
    // A window with its own DC keeps the DC's state after ReleaseDC, so a palette or stretch mode
    // left behind would reach the application's drawing. A common DC goes back to defaults.
    for (bool ownDC : {false, true}) {
        for (const Case& sample : cases) {
            SCOPED_TRACE(testing::Message() << sample.what << (ownDC ? ", own DC" : ", common DC"));
            startAfresh();
            fake.ownDC = ownDC;
            // Set after startAfresh, which reinstalls the fakes, and before the surface first
            // touches the DC.
            fake.dcState[kOwnDC] = FakeDcState{kApplicationPalette, kApplicationMode};
            RECT area{0, 0, 637, 400};
            WindowSurface surface(kWindow, &area);
            fake.calls.clear();

            // At 637 by 400 the client matches the surface and a plain copy is enough; 900 by 700
            // needs stretching.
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
            // A name that is not found gives the length of the list, so a missing RealizePalette
            // also fails the comparison below.
            auto blit = std::find(names.begin(), names.end(), sample.blit) - names.begin();
            auto realized = std::find(names.begin(), names.end(), "RealizePalette") - names.begin();
            EXPECT_LT(realized, blit);
            EXPECT_EQ(callsNamed("ReleaseDC").at(0).arguments, (std::vector<std::uintptr_t>{word(kWindow), target}));
            // Nothing may follow ReleaseDC, so the old palette and mode must be put back before
            // it.
            EXPECT_EQ(fake.calls.back().name, "ReleaseDC");
            if (ownDC) {
                EXPECT_EQ(fake.dcState[kOwnDC].palette, kApplicationPalette);
                EXPECT_EQ(fake.dcState[kOwnDC].stretchMode, kApplicationMode);
            }
            surface.release();
        }
    }
}

TEST_F(WindowSurfaceTest, ReleaseGivesBackPaletteThenBitmapThenMemoryDCOnce)
{
    RECT area{0, 0, 64, 48};
    WindowSurface surface(kWindow, &area);
    // Taken now because release sets the surface's handles to null.
    std::uintptr_t palette = word(surface.palette());
    std::uintptr_t bitmap = word(surface.bitmap());
    std::uintptr_t memoryDC = word(surface.memoryDC());
    fake.calls.clear();

    surface.release();

    // The stock bitmap goes back into the memory DC before the surface's bitmap is deleted, since
    // GDI does not delete a bitmap that is still selected into a DC.
    EXPECT_EQ(callNames(), (Names{"DeleteObject", "SelectObject", "DeleteObject", "DeleteDC"}));
    EXPECT_EQ(handedOut("DeleteObject", 0, 0), palette);
    EXPECT_EQ(callsNamed("SelectObject")[0].arguments, (std::vector<std::uintptr_t>{memoryDC, kStockBitmap}));
    EXPECT_EQ(handedOut("DeleteObject", 0, 1), bitmap);
    EXPECT_EQ(handedOut("DeleteDC", 0), memoryDC);
    EXPECT_EQ(surface.palette(), nullptr);
    EXPECT_EQ(surface.bitmap(), nullptr);
    EXPECT_EQ(surface.memoryDC(), nullptr);
    // The pixel memory is gone with the bitmap.
    EXPECT_EQ(surface.pixels(), nullptr);
    EXPECT_TRUE(fake.liveObjects.empty());

    fake.calls.clear();
    // With its handles null a second release makes no calls, so it cannot delete a handle that is
    // already gone.
    surface.release();
    EXPECT_TRUE(fake.calls.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
}

TEST_F(WindowSurfaceTest, FailedBitmapLeavesNoPixelsButStillBlitsFromTheMemoryDC)
{
    // Must be set before the surface is built, because the constructor creates the bitmap.
    fake.dibFails = true;
    RECT area{0, 0, 64, 48};
    WindowSurface surface(kWindow, &area);
    EXPECT_EQ(surface.pixels(), nullptr);
    EXPECT_EQ(surface.bitmap(), nullptr);

    fake.calls.clear();
    surface.present(64, 48);
    ASSERT_EQ(countCalls("BitBlt"), 1);
    // Argument 5 of BitBlt is the source DC, which was made before the bitmap and so exists
    // without it.
    EXPECT_EQ(handedOut("BitBlt", 5), word(surface.memoryDC()));
    surface.release();
    EXPECT_TRUE(fake.liveObjects.empty());
}

// In the Itanium C++ ABI a pointer to a virtual member function holds
// 1 + the byte offset of its slot in the vtable.
template <typename Member>
std::uintptr_t slotWord(Member member)
{
    // The copy below relies on this size. The first word holds the slot, and the second, the
    // adjustment to this, is dropped.
    static_assert(sizeof(Member) == 2 * sizeof(std::uintptr_t), "pointer and this-adjustment");
    std::uintptr_t words[2];
    std::memcpy(words, &member, sizeof words);
    return words[0];
}

TEST(WindowSurfaceSlots, FiveVirtualOperationsInTheirOrder)
{
    // Slots are one pointer apart: with 4-byte pointers applyPalette is 1 + 2 * 4 = 9. Reordering
    // the virtual functions, or adding one ahead of them, changes these values and breaks callers
    // that go by slot.
    constexpr std::uintptr_t slot = sizeof(void*);
    EXPECT_EQ(slotWord(&WindowSurface::create), 1 + 0 * slot);
    EXPECT_EQ(slotWord(&WindowSurface::release), 1 + 1 * slot);
    EXPECT_EQ(slotWord(&WindowSurface::applyPalette), 1 + 2 * slot);
    EXPECT_EQ(slotWord(&WindowSurface::doNothing), 1 + 3 * slot);
    EXPECT_EQ(slotWord(&WindowSurface::buildPalette), 1 + 4 * slot);
}

}  // namespace
