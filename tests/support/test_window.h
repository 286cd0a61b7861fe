#pragma once
// A plain application window for frames to land in, and a read back of
// what its client area shows.

#include <windows.h>

#include <cstdint>
#include <vector>

// Shown and painted, with no background brush, so nothing but our blit
// draws into the client area afterwards. Outer rectangle at (x, y); the
// client size asked for is what AdjustWindowRect makes room for.
// Its class has the given class style (CS_OWNDC: the window keeps one DC
// and its selections from one GetDC to the next).
HWND createTestWindow(int x, int y, int clientWidth, int clientHeight, DWORD style = WS_OVERLAPPEDWINDOW,
                      UINT classStyle = 0);
// A window class of the tests' own, registered at its first window: its
// class style, procedure and background (a stock brush, or -1 for none).
struct TestWindowClass {
    const char* name;
    UINT style;
    WNDPROC procedure;
    int stockBrush;
};

// Shown and painted, of that class, with this client size at (x, y).
HWND createWindowOfClass(const TestWindowClass& windowClass, int x, int y, int clientWidth, int clientHeight,
                         DWORD style = WS_OVERLAPPEDWINDOW);

// Gives the window this client size, its top-left corner where it was.
void resizeClient(HWND window, int clientWidth, int clientHeight);
// A window whose outer rectangle is exactly (x, y, x + width, y + height).
HWND createPopupWindow(int x, int y, int width, int height);

void pumpMessages();

// The client area's top-left width x height pixels, top row first, each
// 0x00RRGGBB as the window's device context gives them.
std::vector<std::uint32_t> readClientPixels(HWND window, int width, int height);

// Whether a displayed 0x00RRGGBB pixel is what GDI makes of a 5:6:5 pixel:
// the top bits of each channel are the 5:6:5 bits, whatever the widening.
inline bool shows565(std::uint32_t shown, std::uint16_t pixel)
{
    std::uint32_t red = (shown >> 16) & 0xFF;
    std::uint32_t green = (shown >> 8) & 0xFF;
    std::uint32_t blue = shown & 0xFF;
    return (red >> 3) == (pixel >> 11u) && (green >> 2) == ((pixel >> 5u) & 0x3Fu) && (blue >> 3) == (pixel & 0x1Fu);
}
