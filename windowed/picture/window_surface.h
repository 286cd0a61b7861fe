#pragma once
// The off-screen picture of one application window: a top-down DIB section
// and the memory DC holding it, and a halftone palette for palette
// displays. The frame the board delivered stays held as it was read, at
// every depth, so that the picture can be made from it again. On a 16-bit
// display the raw frame is read straight into a 16-bit 5:6:5 bitmap; once
// a gamma applies it is read into a 16-bit buffer of its own and converted
// into the bitmap (without the memory for that buffer the bitmap goes on
// holding the raw frame, shown without the gamma, until the bitmap is made
// again). On any other display it is read into that buffer and
// converted into a 32-bit bitmap, through the gamma or, for the raw frame,
// by bit replication: a 24- or 32-bit display takes a 32-bit bitmap far
// faster than a 5:6:5 one.

#include <windows.h>

#include <cstdint>

#include "bitmap_description.h"
#include "gamma_tables.h"
#include "picture_placement.h"
#include "scaled_picture.h"

// Under Wine every question that needs the display's mode (its depth, its
// size, the mode itself) costs some 130 us, as much as a whole 16-bit swap,
// while a DC's raster caps cost nothing. A change into or out of a palette
// mode shows wrong colours until it is followed, so that is looked for at
// every frame; any other change of depth only has GDI convert the picture
// at the blit until it is followed, so the depth is asked this often.
constexpr DWORD kDepthLookMilliseconds = 1000;

// What the window's DC showed at the latest look.
struct DisplayDepth {
    int bitsPerPixel;
    bool palette;
};

DisplayDepth displayDepthOf(HDC deviceContext);
// The same, asked of the window's own DC.
DisplayDepth displayDepthOfWindow(HWND window);

class WindowSurface final {
public:
    WindowSurface(HWND window, const RECT* rectangle);

    virtual void create(HWND window, const RECT* rectangle);
    virtual void release();
    // Gives back the palette the device context held before.
    virtual HPALETTE applyPalette(HDC deviceContext);
    // The halftone palette; made when a palette display is first seen.
    virtual void buildPalette();

    void releaseBitmap();
    // After a read, or a write into pixels(): these frame rows into the
    // picture, through the gamma, or for the raw frame (null) as it is.
    // pixels() may point elsewhere afterwards, still holding the frame.
    void convertRows(const GammaTables* gamma, std::int32_t firstRow, std::int32_t rows, std::int32_t width);
    // Shows the bitmap in a client area of this size: 1:1 at the top-left
    // when it is the bitmap's own size, otherwise scaled to fit, keeping the
    // aspect ratio, with black bands. The scaled picture is ours, held while
    // the picture's size differs from the frame's and made again only when
    // that size changes or new frame rows came in; where its bitmap cannot
    // be made, GDI stretches the frame instead. The window's DC is handed
    // back with the palette and stretch mode it had. Nothing is shown when
    // the DC cannot be had or reports no depth.
    void present(LONG clientWidth, LONG clientHeight);
    // The same in steps, for a caller that lets go of its guard while the
    // palette is realized: the window's DC with the display followed and
    // the palette made where the display wants one (null: nothing can be
    // shown now), then the picture blitted into it, then closePresent.
    HDC openPresent();
    void showIn(HDC target, LONG clientWidth, LONG clientHeight);
    // The display now has this depth: the bitmap is made anew when the
    // picture wants another one there, the raw frame carried across and the
    // picture made from it as the last conversion made it. If the new one
    // cannot be made the old one stays, GDI converting it at each blit,
    // until the next change of depth. A depth of 0 (asked of no DC) keeps
    // the one known before.
    void followDisplay(const DisplayDepth& depth);
    // Where no one reports the display's mode changes, the surface looks for
    // them itself at every present: a change into or out of a palette mode
    // at once, any other change of depth within kDepthLookMilliseconds. The
    // surface starts so.
    void followDisplayAtEveryFrame(bool everyFrame) { depthAtEveryFrame_ = everyFrame; }
    // While the runtime reads into pixels() or writes from it, the memory
    // must stay where it is: a new depth seen meanwhile, by any path, is
    // held and followed when the last such call has returned. Counted, since
    // pinned and unpinned under the caller's guard from any thread.
    void pinPixels() { ++pixelPins_; }
    void unpinPixels();
    bool pixelsPinned() const { return pixelPins_ > 0; }
    // Where the frame is read to, and held as read: 16-bit pixels,
    // rowStride() bytes a row; null when the picture could not be made.
    std::uint16_t* pixels() const { return pixels_; }
    std::int32_t rowStride() const { return bitmapRowPixels(rectangle_.right - rectangle_.left) * 2; }

    // Read-only views for tests and the frame presentation.
    const RECT& rectangle() const { return rectangle_; }
    HWND window() const { return window_; }
    HDC memoryDC() const { return memoryDC_; }
    HBITMAP bitmap() const { return bitmap_; }
    HPALETTE palette() const { return palette_; }
    const SurfaceBitmapInfo& bitmapInfo() const { return bitmapInfo_; }
    bool truecolour() const { return truecolour_; }
    const DisplayDepth& display() const { return display_; }
    const ScaledPicture& scaledPicture() const { return scaled_; }

private:
    void makeBitmap();
    void remakeBitmapKeepingPicture();
    // The raw frame into a buffer of its own, for a 5:6:5 bitmap: false
    // without the memory, which is not asked for again before the bitmap is
    // next made.
    bool holdFrameApart();
    void showPicture(HDC target, const PictureRect& picture);
    // The scaled picture of this size holds the latest frame: false when
    // its bitmap cannot be made.
    bool scaledPictureReady(LONG width, LONG height);
    void convertPictureRows(const GammaTables& tables, const std::uint16_t* frame, std::int32_t firstRow,
                            std::int32_t rows, std::int32_t width);
    bool wantsTruecolour() const;
    // The frame-sized picture made again from the raw frame, where the
    // scaled one was made straight from it instead.
    void catchUpFramePicture();
    const GammaTables& lastTables() const;

    RECT rectangle_;
    HWND window_;
    HDC memoryDC_;
    HBITMAP bitmap_;
    HGDIOBJ previousBitmap_;
    SurfaceBitmapInfo bitmapInfo_;
    std::uint16_t* pixels_;
    HPALETTE palette_;
    DisplayDepth display_;
    bool truecolour_;
    bool depthAtEveryFrame_;
    DWORD depthAskedAt_;  // tick count of the latest look at the depth
    void* bitmapBits_;  // the DIB section's memory
    std::uint16_t* frameBuffer_;  // heap: the raw frame, unless a 5:6:5 bitmap holds it
    const GammaTables* lastGamma_;  // what the picture was last made through
    ScaledPicture scaled_;
    // A picture size whose bitmap could not be made, not tried again at
    // every frame; 0 x 0 when none.
    LONG refusedWidth_;
    LONG refusedHeight_;
    // Frame rows converted since the scaled picture was made from them.
    std::int32_t staleFirst_;
    std::int32_t staleEnd_;
    // While a 32-bit picture is scaled it is converted straight from the raw
    // frame, and the frame-sized one left behind until it is next shown.
    bool framePictureBehind_;
    // The heap refused the buffer the raw frame is held apart in.
    bool frameApartRefused_;
    std::int32_t pixelPins_;
    // A depth seen while pinned, to follow at the last unpin.
    bool displayHeldBack_;
    DisplayDepth heldBackDisplay_;
};

// The window's DC handed back with the palette it held before ours, if ours
// was selected into it.
void closePresent(HWND window, HDC target, HPALETTE applicationPalette);

