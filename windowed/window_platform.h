#pragma once
// The USER and GDI calls of the windowed output, held as plain function
// pointers so tests can count, order and script them.

#include <windows.h>

struct WindowPlatform {
    BOOL(WINAPI* isWindow)(HWND window);
    BOOL(WINAPI* getWindowRect)(HWND window, LPRECT rectangle);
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

    // The window's procedure, chained in front of the game's.
    DWORD(WINAPI* getWindowThreadProcessId)(HWND window, LPDWORD process);
    DWORD(WINAPI* getCurrentThreadId)();
    BOOL(WINAPI* isWindowUnicode)(HWND window);
    LONG(WINAPI* getWindowLongA)(HWND window, int index);
    LONG(WINAPI* setWindowLongA)(HWND window, int index, LONG value);
    LRESULT(WINAPI* callWindowProcA)(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    // The forms for a Unicode window: NT only, so looked up at their first
    // use; each reports failure (0) where USER32 lacks them.
    LONG(WINAPI* getWindowLongW)(HWND window, int index);
    LONG(WINAPI* setWindowLongW)(HWND window, int index, LONG value);
    LRESULT(WINAPI* callWindowProcW)(WNDPROC procedure, HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL(WINAPI* invalidateRect)(HWND window, const RECT* rectangle, BOOL erase);
    int(WINAPI* saveDC)(HDC deviceContext);
    BOOL(WINAPI* restoreDC)(HDC deviceContext, int saved);
    int(WINAPI* excludeClipRect)(HDC deviceContext, int left, int top, int right, int bottom);
    // Keeping this DLL loaded while a window may still call into it.
    DWORD(WINAPI* getModuleFileNameA)(HMODULE module, LPSTR path, DWORD size);
    HMODULE(WINAPI* loadLibraryA)(LPCSTR path);
};

// Whether USER32 has the Unicode forms above; looks them up if not yet done.
bool wideWindowCallsPresent();

// Bound to the real API at load; tests may replace the pointers.
extern WindowPlatform windowPlatform;
