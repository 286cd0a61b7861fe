#pragma once
// The off-screen picture of one application window: a 16-bit 5:6:5 top-down
// DIB section the runtime reads frames straight into, the memory DC holding
// it, and a grey palette for palette displays.

#include <windows.h>

#include <cstdint>

struct SurfaceBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colours[257];  // the first three hold the channel masks
};

class WindowSurface final {
public:
    WindowSurface(HWND window, const RECT* rectangle);

    virtual void create(HWND window, const RECT* rectangle);
    virtual void release();
    // Gives back the palette the device context held before.
    virtual HPALETTE applyPalette(HDC deviceContext);
    virtual void doNothing(std::uint32_t value);
    virtual void buildPalette();

    void releaseBitmap();
    // Shows the bitmap in a client area of this size: 1:1 at the top-left
    // when it is the bitmap's own size, otherwise scaled to fit, keeping the
    // aspect ratio, with black bands. The window's DC is handed back with
    // the palette and stretch mode it had.
    void present(LONG clientWidth, LONG clientHeight);
    std::uint16_t* pixels() const { return pixels_; }
    std::int32_t rowStride() const { return ((rectangle_.right - rectangle_.left + 3) & ~3) * 2; }

    // Read-only views for tests and the frame presentation.
    const RECT& rectangle() const { return rectangle_; }
    HWND window() const { return window_; }
    HDC memoryDC() const { return memoryDC_; }
    HBITMAP bitmap() const { return bitmap_; }
    HPALETTE palette() const { return palette_; }
    const SurfaceBitmapInfo& bitmapInfo() const { return bitmapInfo_; }

private:
    RECT rectangle_;
    HWND window_;
    HDC memoryDC_;
    HBITMAP bitmap_;
    HGDIOBJ previousBitmap_;
    SurfaceBitmapInfo bitmapInfo_;
    std::uint16_t* pixels_;
    HPALETTE palette_;
};

constexpr DWORD kRedMask = 0xF800;
constexpr DWORD kGreenMask = 0x07E0;
constexpr DWORD kBlueMask = 0x001F;
