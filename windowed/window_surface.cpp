/*
 * Keeps a 16-bit picture in a DIB section selected into a memory DC, and copies it to a window on
 * request. The constructor runs create(), which sets up the bitmap and ends by building the grey
 * palette. Frames are then written through pixels(), and present() selects the palette, blits the
 * picture and puts the window DC's state back. There is no destructor, so the GDI objects live
 * until release() is called.
 */
#include "window_surface.h"

#include <cstring>

#include "picture_placement.h"
#include "window_platform.h"

namespace {

constexpr int kPaletteSize = 256;

// Laid out like LOGPALETTE, which declares just one entry, so that buildPalette() can cast it and
// pass 256.
struct GreyPalette {
    WORD version;
    WORD entryCount;
    PALETTEENTRY entries[kPaletteSize];
};

// BI_BITFIELDS expects plain DWORD masks where the colour table would start, so the four bytes are
// copied unchanged rather than split into colour fields.
void storeMask(RGBQUAD& entry, DWORD mask)
{
    std::memcpy(&entry, &mask, sizeof mask);
}

}  // namespace

WindowSurface::WindowSurface(HWND window, const RECT* rectangle)
    : rectangle_{}, window_(nullptr), memoryDC_(nullptr), bitmap_(nullptr), previousBitmap_(nullptr),
      pixels_(nullptr), palette_(nullptr)
{
    RECT area{};
    if (rectangle != nullptr) {
        area = *rectangle;
    } else {
        windowPlatform.getClientRect(window, &area);
    }
    WindowSurface::create(window, &area);
}

void WindowSurface::create(HWND window, const RECT* rectangle)
{
    rectangle_ = *rectangle;
    window_ = window;

    // Rounds the width up to a multiple of four pixels: 637 becomes 640, and 640 stays 640.
    // rowStride() repeats this formula, so the two must change together.
    LONG width = (rectangle_.right - rectangle_.left + 3) & ~3;
    LONG height = rectangle_.bottom - rectangle_.top;

    BITMAPINFOHEADER& header = bitmapInfo_.header;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = -height;  // top row first, as the board delivers it
    header.biPlanes = 1;
    header.biBitCount = 16;
    // With BI_RGB, 16-bit pixels would be read as 5:5:5; the masks below give green its sixth bit.
    header.biCompression = BI_BITFIELDS;
    header.biSizeImage = 0;
    header.biClrUsed = 0;
    header.biClrImportant = 0;
    storeMask(bitmapInfo_.colours[0], kRedMask);
    storeMask(bitmapInfo_.colours[1], kGreenMask);
    storeMask(bitmapInfo_.colours[2], kBlueMask);

    memoryDC_ = windowPlatform.createCompatibleDC(nullptr);
    void* bits = nullptr;
    bitmap_ = windowPlatform.createDIBSection(memoryDC_, reinterpret_cast<const BITMAPINFO*>(&bitmapInfo_),
                                              DIB_RGB_COLORS, &bits, nullptr, 0);
    // Stays null when the bitmap could not be created, so test pixels() before writing.
    pixels_ = bitmap_ != nullptr ? static_cast<std::uint16_t*>(bits) : nullptr;
    // The DC's original bitmap is kept because releaseBitmap() must select it back before deleting
    // ours.
    previousBitmap_ = windowPlatform.selectObject(memoryDC_, bitmap_);

    buildPalette();  // virtual on purpose
}

void WindowSurface::release()
{
    if (palette_ != nullptr) {
        windowPlatform.deleteObject(palette_);
    }
    // Cleared so that a second release() does not delete the same handle again.
    palette_ = nullptr;
    releaseBitmap();
}

HPALETTE WindowSurface::applyPalette(HDC deviceContext)
{
    HPALETTE previous = windowPlatform.selectPalette(deviceContext, palette_, FALSE);
    windowPlatform.realizePalette(deviceContext);
    return previous;
}

void WindowSurface::doNothing(std::uint32_t) {}

void WindowSurface::buildPalette()
{
    GreyPalette grey;
    grey.version = 0x300;
    grey.entryCount = kPaletteSize;
    for (int i = 0; i < kPaletteSize; ++i) {
        BYTE level = static_cast<BYTE>(i);
        grey.entries[i] = PALETTEENTRY{level, level, level, 0};
    }

    // Frees the earlier palette when this is called again.
    if (palette_ != nullptr) {
        windowPlatform.deleteObject(palette_);
    }
    palette_ = windowPlatform.createPalette(reinterpret_cast<const LOGPALETTE*>(&grey));

    HDC screen = windowPlatform.getDC(nullptr);
    windowPlatform.selectPalette(screen, palette_, FALSE);
    windowPlatform.realizePalette(screen);
    windowPlatform.updateColors(screen);
    windowPlatform.releaseDC(nullptr, screen);
}

void WindowSurface::releaseBitmap()
{
    if (memoryDC_ != nullptr) {
        // Order matters: a bitmap cannot be deleted while it is selected into a DC.
        windowPlatform.selectObject(memoryDC_, previousBitmap_);
        windowPlatform.deleteObject(bitmap_);
        windowPlatform.deleteDC(memoryDC_);
    }
    memoryDC_ = nullptr;
    bitmap_ = nullptr;
    // The pixel memory went with the bitmap: nothing may read or write it now.
    pixels_ = nullptr;
}

void WindowSurface::present(LONG clientWidth, LONG clientHeight)
{
    // The unrounded width, so the padding columns are not shown: a 637-pixel picture leaves out
    // the last 3 of its 640 columns.
    LONG width = rectangle_.right - rectangle_.left;
    LONG height = rectangle_.bottom - rectangle_.top;
    HDC target = windowPlatform.getDC(window_);
    HPALETTE applicationPalette = applyPalette(target);  // virtual on purpose
    if (clientWidth == width && clientHeight == height) {
        windowPlatform.bitBlt(target, 0, 0, width, height, memoryDC_, 0, 0, SRCCOPY);
    } else {
        // COLORONCOLOR drops source rows and columns; HALFTONE would average
        // them, at hundreds of times the cost on some systems.
        int applicationMode = windowPlatform.setStretchBltMode(target, COLORONCOLOR);
        PictureRect picture = fitPicture(width, height, clientWidth, clientHeight);
        windowPlatform.stretchBlt(target, picture.x, picture.y, picture.width, picture.height, memoryDC_, 0, 0,
                                  width, height, SRCCOPY);
        PictureBands bands = bandsAround(picture, clientWidth, clientHeight);
        for (const PictureRect& band : bands.band) {
            if (band.width > 0 && band.height > 0) {
                windowPlatform.patBlt(target, band.x, band.y, band.width, band.height, BLACKNESS);
            }
        }
        // Zero means the mode change failed, which leaves no earlier mode to put back.
        if (applicationMode != 0) {
            windowPlatform.setStretchBltMode(target, applicationMode);
        }
    }
    // A window of an own-DC class keeps its DC's state from one GetDC to the
    // next: it must not be left holding our palette, which dies with the surface.
    if (applicationPalette != nullptr) {
        // Must come before releaseDC, after which the handle may no longer be used.
        windowPlatform.selectPalette(target, applicationPalette, FALSE);
    }
    windowPlatform.releaseDC(window_, target);
}
