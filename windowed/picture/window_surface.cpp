#include "window_surface.h"

#include "gdi_platform.h"
#include "palette_loans.h"

DisplayDepth displayDepthOf(HDC deviceContext)
{
    // GetDeviceCaps(NULL, ...) answers 0, which is no depth at all.
    if (deviceContext == nullptr) {
        return DisplayDepth{0, false};
    }
    int bits = gdiPlatform.getDeviceCaps(deviceContext, BITSPIXEL) * gdiPlatform.getDeviceCaps(deviceContext, PLANES);
    bool palette = (gdiPlatform.getDeviceCaps(deviceContext, RASTERCAPS) & RC_PALETTE) != 0;
    return DisplayDepth{bits, palette};
}

DisplayDepth displayDepthOfWindow(HWND window)
{
    HDC target = gdiPlatform.getDC(window);
    DisplayDepth depth = displayDepthOf(target);
    if (target != nullptr) {
        gdiPlatform.releaseDC(window, target);
    }
    return depth;
}

WindowSurface::WindowSurface(HWND window, const RECT* rectangle)
    : rectangle_{}, window_(nullptr), memoryDC_(nullptr), bitmap_(nullptr), previousBitmap_(nullptr),
      pixels_(nullptr), palette_(nullptr), display_{0, false}, truecolour_(false),
      depthAtEveryFrame_(true), depthAskedAt_(0), bitmapBits_(nullptr), frameBuffer_(nullptr), lastGamma_(nullptr),
      scaled_{}, refusedWidth_(0), refusedHeight_(0), staleFirst_(0), staleEnd_(0),
      framePictureBehind_(false), frameApartRefused_(false), pixelPins_(0), displayHeldBack_(false),
      heldBackDisplay_{0, false}
{
    WindowSurface::create(window, rectangle);
}

void WindowSurface::create(HWND window, const RECT* rectangle)
{
    rectangle_ = *rectangle;
    window_ = window;
    display_ = displayDepthOfWindow(window_);
    depthAskedAt_ = gdiPlatform.getTickCount();
    truecolour_ = wantsTruecolour();
    makeBitmap();
    if (display_.palette) {
        buildPalette();  // virtual on purpose
    }
}

bool WindowSurface::wantsTruecolour() const
{
    // A 16-bit display shows no more than the nearest 5:6:5 of the board's colour.
    return display_.bitsPerPixel != kFrameBits;
}

void WindowSurface::makeBitmap()
{
    LONG width = rectangle_.right - rectangle_.left;
    LONG height = rectangle_.bottom - rectangle_.top;
    describeBitmap(&bitmapInfo_, width, height, truecolour_ ? kTruecolourBits : kFrameBits);

    memoryDC_ = gdiPlatform.createCompatibleDC(nullptr);
    bitmapBits_ = nullptr;
    bitmap_ = gdiPlatform.createDIBSection(memoryDC_, reinterpret_cast<const BITMAPINFO*>(&bitmapInfo_),
                                              DIB_RGB_COLORS, &bitmapBits_, nullptr, 0);
    if (bitmap_ == nullptr) {
        bitmapBits_ = nullptr;
    }
    previousBitmap_ = gdiPlatform.selectObject(memoryDC_, bitmap_);
    if (bitmap_ != nullptr && previousBitmap_ == nullptr) {
        // No DC holds the bitmap (the DC was refused, or the selection), so
        // it could never be shown: nothing is kept, and the open stays full screen.
        gdiPlatform.deleteObject(bitmap_);
        if (memoryDC_ != nullptr) {
            gdiPlatform.deleteDC(memoryDC_);
        }
        memoryDC_ = nullptr;
        bitmap_ = nullptr;
        bitmapBits_ = nullptr;
    }
    pixels_ = static_cast<std::uint16_t*>(bitmapBits_);
    framePictureBehind_ = false;
    frameApartRefused_ = false;
    if (truecolour_ && bitmap_ != nullptr) {
        SIZE_T frameBytes = static_cast<SIZE_T>(rowStride()) * (height > 0 ? height : 0);
        // Zeroed, so rows the board has no pixels for show black.
        frameBuffer_ = static_cast<std::uint16_t*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, frameBytes + 4));
        pixels_ = frameBuffer_;
    }
}

void WindowSurface::release()
{
    givePaletteBack(palette_);
    palette_ = nullptr;
    releaseBitmap();
}

HPALETTE WindowSurface::applyPalette(HDC deviceContext)
{
    HPALETTE previous = nullptr;
    selectAndRealizePalette(deviceContext, palette_, &previous);
    return previous;
}

void WindowSurface::buildPalette()
{
    givePaletteBack(palette_);
    HDC screen = gdiPlatform.getDC(nullptr);
    palette_ = gdiPlatform.createHalftonePalette(screen);
    gdiPlatform.releaseDC(nullptr, screen);
}

void WindowSurface::releaseBitmap()
{
    releaseScaledPicture(&scaled_);
    refusedWidth_ = 0;
    refusedHeight_ = 0;
    if (memoryDC_ != nullptr) {
        gdiPlatform.selectObject(memoryDC_, previousBitmap_);
        gdiPlatform.deleteObject(bitmap_);
        gdiPlatform.deleteDC(memoryDC_);
    }
    if (frameBuffer_ != nullptr) {
        HeapFree(GetProcessHeap(), 0, frameBuffer_);
    }
    memoryDC_ = nullptr;
    bitmap_ = nullptr;
    frameBuffer_ = nullptr;
    bitmapBits_ = nullptr;
    framePictureBehind_ = false;
    // The pixel memory went with the bitmap: nothing may read or write it now.
    pixels_ = nullptr;
}

void WindowSurface::followDisplay(const DisplayDepth& depth)
{
    // A depth that could not be had keeps the one known before.
    if (depth.bitsPerPixel <= 0) {
        return;
    }
    if (pixelPins_ > 0) {
        displayHeldBack_ = true;
        heldBackDisplay_ = depth;
        return;
    }
    display_ = depth;
    if (wantsTruecolour() != truecolour_ && memoryDC_ != nullptr) {
        remakeBitmapKeepingPicture();
    }
}

void WindowSurface::unpinPixels()
{
    if (pixelPins_ > 0 && --pixelPins_ == 0 && displayHeldBack_) {
        displayHeldBack_ = false;
        followDisplay(heldBackDisplay_);
    }
}

void WindowSurface::remakeBitmapKeepingPicture()
{
    HDC oldDC = memoryDC_;
    HBITMAP oldBitmap = bitmap_;
    HGDIOBJ oldPrevious = previousBitmap_;
    void* oldBits = bitmapBits_;
    std::uint16_t* oldPixels = pixels_;
    std::uint16_t* oldFrameBuffer = frameBuffer_;
    bool oldTruecolour = truecolour_;
    SurfaceBitmapInfo oldInfo = bitmapInfo_;
    bool oldBehind = framePictureBehind_;
    bool oldRefused = frameApartRefused_;
    frameBuffer_ = nullptr;
    truecolour_ = wantsTruecolour();
    // The scaled picture is of the old format: made again at the next present.
    releaseScaledPicture(&scaled_);
    refusedWidth_ = 0;
    refusedHeight_ = 0;
    makeBitmap();
    if (pixels_ == nullptr) {
        // No new bitmap: the old one still shows, GDI converting at the blit.
        releaseBitmap();
        memoryDC_ = oldDC;
        bitmap_ = oldBitmap;
        previousBitmap_ = oldPrevious;
        bitmapBits_ = oldBits;
        pixels_ = oldPixels;
        frameBuffer_ = oldFrameBuffer;
        truecolour_ = oldTruecolour;
        bitmapInfo_ = oldInfo;
        framePictureBehind_ = oldBehind;
        frameApartRefused_ = oldRefused;
        return;
    }
    // The raw frame comes across as it was read, and the picture is made
    // from it for the new format, so a repaint shows it before the next swap.
    LONG width = rectangle_.right - rectangle_.left;
    LONG height = rectangle_.bottom - rectangle_.top;
    std::int32_t rowPixels = bitmapRowPixels(width);
    for (LONG row = 0; row < height; ++row) {
        copyRow565(oldPixels + row * rowPixels, pixels_ + row * rowPixels, width);
    }
    convertRows(lastGamma_, 0, height, width);
    gdiPlatform.selectObject(oldDC, oldPrevious);
    gdiPlatform.deleteObject(oldBitmap);
    gdiPlatform.deleteDC(oldDC);
    if (oldFrameBuffer != nullptr) {
        HeapFree(GetProcessHeap(), 0, oldFrameBuffer);
    }
}

bool WindowSurface::holdFrameApart()
{
    if (frameApartRefused_) {
        return false;
    }
    LONG height = rectangle_.bottom - rectangle_.top;
    SIZE_T frameBytes = static_cast<SIZE_T>(rowStride()) * (height > 0 ? height : 0);
    frameBuffer_ = static_cast<std::uint16_t*>(HeapAlloc(GetProcessHeap(), 0, frameBytes + 4));
    if (frameBuffer_ == nullptr) {
        frameApartRefused_ = true;
        return false;
    }
    // Until now every conversion was of the raw frame, which the bitmap
    // therefore holds as read.
    std::int32_t rowPixels = bitmapRowPixels(rectangle_.right - rectangle_.left);
    copyRow565(static_cast<const std::uint16_t*>(bitmapBits_), frameBuffer_, rowPixels * height);
    pixels_ = frameBuffer_;
    return true;
}

void WindowSurface::convertRows(const GammaTables* gamma, std::int32_t firstRow, std::int32_t rows,
                                std::int32_t width)
{
    if (pixels_ == nullptr) {
        return;
    }
    lastGamma_ = gamma;
    if (staleFirst_ >= staleEnd_) {
        staleFirst_ = firstRow;
        staleEnd_ = firstRow + rows;
    } else {
        staleFirst_ = firstRow < staleFirst_ ? firstRow : staleFirst_;
        staleEnd_ = firstRow + rows > staleEnd_ ? firstRow + rows : staleEnd_;
    }
    // A 5:6:5 bitmap takes the raw frame straight from the read, until a
    // gamma wants the frame held apart. Without the memory for that the
    // picture shows the raw frame: put into the bitmap's pixels in place,
    // the gamma would end the raw frame that the front buffer is served
    // from and that a display change makes the new picture of.
    if (!truecolour_ && frameBuffer_ == nullptr && (gamma == nullptr || !holdFrameApart())) {
        return;
    }
    if (gamma == nullptr && !truecolour_) {
        std::int32_t rowPixels = bitmapRowPixels(rectangle_.right - rectangle_.left);
        for (std::int32_t row = firstRow; row < firstRow + rows; ++row) {
            copyRow565(pixels_ + row * rowPixels, static_cast<std::uint16_t*>(bitmapBits_) + row * rowPixels, width);
        }
        return;
    }
    if (truecolour_ && scaled_.bitmap != nullptr) {
        framePictureBehind_ = true;  // the scaled picture converts these rows itself
        return;
    }
    if (framePictureBehind_) {
        catchUpFramePicture();
        return;
    }
    convertPictureRows(lastTables(), pixels_, firstRow, rows, width);
}

const GammaTables& WindowSurface::lastTables() const
{
    return lastGamma_ != nullptr ? *lastGamma_ : replicationTables();
}

void WindowSurface::catchUpFramePicture()
{
    if (!framePictureBehind_) {
        return;
    }
    framePictureBehind_ = false;
    convertPictureRows(lastTables(), pixels_, 0, rectangle_.bottom - rectangle_.top,
                       rectangle_.right - rectangle_.left);
}

void WindowSurface::convertPictureRows(const GammaTables& tables, const std::uint16_t* frame, std::int32_t firstRow,
                                       std::int32_t rows, std::int32_t width)
{
    std::int32_t rowPixels = bitmapRowPixels(rectangle_.right - rectangle_.left);
    for (std::int32_t row = firstRow; row < firstRow + rows; ++row) {
        const std::uint16_t* frameRow = frame + row * rowPixels;
        if (truecolour_) {
            convertRowTo32(frameRow, static_cast<std::uint32_t*>(bitmapBits_) + row * rowPixels, width, tables);
        } else {
            convertRowTo565(frameRow, static_cast<std::uint16_t*>(bitmapBits_) + row * rowPixels, width, tables);
        }
    }
}

HDC WindowSurface::openPresent()
{
    HDC target = gdiPlatform.getDC(window_);
    if (target == nullptr) {
        return nullptr;  // Windows 9x's five common DCs are all out, or the window is going
    }
    if (depthAtEveryFrame_) {
        // The player may change the display mode mid-game.
        bool palette = (gdiPlatform.getDeviceCaps(target, RASTERCAPS) & RC_PALETTE) != 0;
        DWORD now = gdiPlatform.getTickCount();
        if (palette != display_.palette || now - depthAskedAt_ >= kDepthLookMilliseconds) {
            depthAskedAt_ = now;
            DisplayDepth depth = displayDepthOf(target);
            if (depth.bitsPerPixel <= 0) {
                gdiPlatform.releaseDC(window_, target);
                return nullptr;
            }
            followDisplay(depth);
        }
    }
    if (display_.palette && palette_ == nullptr) {
        buildPalette();  // virtual on purpose
    }
    return target;
}

void WindowSurface::present(LONG clientWidth, LONG clientHeight)
{
    HDC target = openPresent();
    if (target == nullptr) {
        return;
    }
    HPALETTE applicationPalette = nullptr;
    if (display_.palette) {
        applicationPalette = applyPalette(target);  // virtual on purpose
    }
    showIn(target, clientWidth, clientHeight);
    closePresent(window_, target, applicationPalette);
}

void WindowSurface::showIn(HDC target, LONG clientWidth, LONG clientHeight)
{
    LONG width = rectangle_.right - rectangle_.left;
    LONG height = rectangle_.bottom - rectangle_.top;
    if (clientWidth == width && clientHeight == height) {
        releaseScaledPicture(&scaled_);
        catchUpFramePicture();
        gdiPlatform.bitBlt(target, 0, 0, width, height, memoryDC_, 0, 0, SRCCOPY);
        return;
    }
    PictureRect picture = fitPicture(width, height, clientWidth, clientHeight);
    showPicture(target, picture);
    PictureBands bands = bandsAround(picture, clientWidth, clientHeight);
    for (const PictureRect& band : bands.band) {
        if (band.width > 0 && band.height > 0) {
            gdiPlatform.patBlt(target, band.x, band.y, band.width, band.height, BLACKNESS);
        }
    }
}

void closePresent(HWND window, HDC target, HPALETTE applicationPalette)
{
    // A window of an own-DC class keeps its DC's state from one GetDC to the
    // next: it must not be left holding our palette, which dies with the surface.
    if (applicationPalette != nullptr) {
        gdiPlatform.selectPalette(target, applicationPalette, FALSE);
    }
    gdiPlatform.releaseDC(window, target);
}

void WindowSurface::showPicture(HDC target, const PictureRect& picture)
{
    LONG width = rectangle_.right - rectangle_.left;
    LONG height = rectangle_.bottom - rectangle_.top;
    if (picture.width == width && picture.height == height) {
        // Only the bands are new: the frame shows 1:1 between them.
        releaseScaledPicture(&scaled_);
        catchUpFramePicture();
        gdiPlatform.bitBlt(target, picture.x, picture.y, width, height, memoryDC_, 0, 0, SRCCOPY);
        return;
    }
    if (scaledPictureReady(picture.width, picture.height)) {
        gdiPlatform.bitBlt(target, picture.x, picture.y, picture.width, picture.height, scaled_.memoryDC, 0, 0,
                           SRCCOPY);
        return;
    }
    catchUpFramePicture();
    // COLORONCOLOR drops source rows and columns; HALFTONE would average
    // them, at hundreds of times the cost on some systems.
    int applicationMode = gdiPlatform.setStretchBltMode(target, COLORONCOLOR);
    gdiPlatform.stretchBlt(target, picture.x, picture.y, picture.width, picture.height, memoryDC_, 0, 0, width,
                           height, SRCCOPY);
    if (applicationMode != 0) {
        gdiPlatform.setStretchBltMode(target, applicationMode);
    }
}

bool WindowSurface::scaledPictureReady(LONG width, LONG height)
{
    LONG frameWidth = rectangle_.right - rectangle_.left;
    LONG frameHeight = rectangle_.bottom - rectangle_.top;
    if (bitmapBits_ == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    if (scaled_.bitmap == nullptr || scaled_.width != width || scaled_.height != height) {
        releaseScaledPicture(&scaled_);
        if (width == refusedWidth_ && height == refusedHeight_) {
            return false;
        }
        if (!makeScaledPicture(&scaled_, width, height, frameWidth, frameHeight,
                               truecolour_ ? kTruecolourBits : kFrameBits)) {
            refusedWidth_ = width;
            refusedHeight_ = height;
            return false;
        }
        staleFirst_ = 0;
        staleEnd_ = frameHeight;
    }
    if (staleFirst_ < staleEnd_) {
        if (truecolour_) {
            convertScaledRows(scaled_, pixels_, bitmapRowPixels(frameWidth), staleFirst_, staleEnd_, lastTables());
        } else {
            scalePictureRows(scaled_, bitmapBits_, bitmapRowPixels(frameWidth), staleFirst_, staleEnd_);
        }
        staleFirst_ = 0;
        staleEnd_ = 0;
    }
    return true;
}
