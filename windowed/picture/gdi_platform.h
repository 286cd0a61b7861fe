#pragma once
// The device-context calls of the window's picture: GDI's, and USER's that
// hand out a window's DC and measure its client area (and the tick count). Held as plain
// function pointers so tests can count, order and script them.

#include <windows.h>

struct GdiPlatform {
    BOOL(WINAPI* getClientRect)(HWND window, LPRECT rectangle);
    HDC(WINAPI* getDC)(HWND window);
    int(WINAPI* releaseDC)(HWND window, HDC deviceContext);
    HDC(WINAPI* createCompatibleDC)(HDC deviceContext);
    HBITMAP(WINAPI* createDIBSection)(HDC deviceContext, const BITMAPINFO* info, UINT usage,
                                      void** bits, HANDLE section, DWORD offset);
    HGDIOBJ(WINAPI* selectObject)(HDC deviceContext, HGDIOBJ object);
    BOOL(WINAPI* deleteObject)(HGDIOBJ object);
    BOOL(WINAPI* deleteDC)(HDC deviceContext);
    BOOL(WINAPI* bitBlt)(HDC destination, int x, int y, int width, int height, HDC source,
                         int sourceX, int sourceY, DWORD rasterOperation);
    BOOL(WINAPI* stretchBlt)(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                             int sourceY, int sourceWidth, int sourceHeight, DWORD rasterOperation);
    int(WINAPI* setStretchBltMode)(HDC deviceContext, int mode);
    BOOL(WINAPI* patBlt)(HDC deviceContext, int x, int y, int width, int height, DWORD rasterOperation);
    HPALETTE(WINAPI* createHalftonePalette)(HDC deviceContext);
    HPALETTE(WINAPI* selectPalette)(HDC deviceContext, HPALETTE palette, BOOL forceBackground);
    UINT(WINAPI* realizePalette)(HDC deviceContext);
    int(WINAPI* getDeviceCaps)(HDC deviceContext, int index);
    BOOL(WINAPI* gdiFlush)();
    // Windows 95 and NT 4 lack it, so it is looked up at its first use; where
    // it is missing this reports failure.
    BOOL(WINAPI* getDeviceGammaRamp)(HDC deviceContext, LPVOID ramp);
    int(WINAPI* saveDC)(HDC deviceContext);
    // GDI32's own address once bound (bindRestoreDC).
    BOOL(WINAPI* restoreDC)(HDC deviceContext, int saved);
    int(WINAPI* excludeClipRect)(HDC deviceContext, int left, int top, int right, int bottom);
    // KERNEL32's, for how long ago the display's depth was last asked.
    DWORD(WINAPI* getTickCount)();
};

// Looks RestoreDC up if not yet done: code outside this image calls it,
// after an unload too, so it must be GDI32's own address and not this
// image's import thunk.
void bindRestoreDC();

// Bound to the real API at load; tests may replace the pointers.
extern GdiPlatform gdiPlatform;
