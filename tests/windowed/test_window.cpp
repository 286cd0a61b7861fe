/*
 * Puts real windows on the desktop and reads back the pixels they show. Both creators go through
 * showWindow, which registers the shared class on first use and drains the message queue before
 * returning, so the first paint has been handled. Nothing here destroys a window; that is left to
 * the caller.
 */
#include "test_window.h"

namespace {

const char kClassName[] = "GlideWindowedOutputTest";

void registerClassOnce()
{
    static bool registered = false;
    if (registered) {
        return;
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // With no brush, DefWindowProcA erases nothing, so no background fill gets into the pixels
    // read back.
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = kClassName;
    RegisterClassA(&windowClass);
    registered = true;
}

HWND showWindow(DWORD style, int x, int y, int width, int height)
{
    registerClassOnce();
    HWND window = CreateWindowA(kClassName, "windowed output test", style, x, y, width, height, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        pumpMessages();
    }
    return window;
}

}  // namespace

HWND createTestWindow(int x, int y, int clientWidth, int clientHeight, DWORD style)
{
    RECT outer{0, 0, clientWidth, clientHeight};
    // Left and top go negative by the frame's size: with 8-pixel borders, a 320 client gives -8 to
    // 328, so 336 wide.
    AdjustWindowRect(&outer, style, FALSE);
    return showWindow(style, x, y, outer.right - outer.left, outer.bottom - outer.top);
}

HWND createPopupWindow(int x, int y, int width, int height)
{
    return showWindow(WS_POPUP, x, y, width, height);
}

void pumpMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

std::vector<std::uint32_t> readClientPixels(HWND window, int width, int height)
{
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // Negative height puts the top row first, so pixel (x, y) is at y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDC = GetDC(window);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateDIBSection(memoryDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Without a bitmap the result keeps its full size, all zeros.
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDC, bitmap);
        BitBlt(memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
        // GDI may batch the blit; it must finish before the bits are read directly.
        GdiFlush();
        const auto* source = static_cast<const std::uint32_t*>(bits);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = source[i] & 0x00FFFFFF;
        }
        // A bitmap still selected into a DC cannot be deleted.
        SelectObject(memoryDC, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDC);
    ReleaseDC(window, windowDC);
    return pixels;
}
