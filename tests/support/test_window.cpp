/*
 * Creates real windows for the tests, sized by their client area, and reads back what they show.
 * Window classes are registered on first use, and creation and resizing both pump the message
 * queue before they return. Pixels are copied from the window's DC through a memory bitmap.
 */
#include "test_window.h"

namespace {

const TestWindowClass kPlainClasses[] = {
    {"GlideWindowedOutputTest", 0, DefWindowProcA, -1},
    {"GlideWindowedOutputTestOwnDC", CS_OWNDC, DefWindowProcA, -1},
};

const TestWindowClass& plainClass(UINT classStyle)
{
    // Only CS_OWNDC is looked at; other style bits do not affect the choice.
    return kPlainClasses[(classStyle & CS_OWNDC) != 0 ? 1 : 0];
}

const char* registered(const TestWindowClass& windowClass)
{
    WNDCLASSA existing{};
    // Registering a name twice fails, so a class left by an earlier window is reused as it is.
    if (!GetClassInfoA(GetModuleHandleA(nullptr), windowClass.name, &existing)) {
        WNDCLASSA description{};
        description.style = windowClass.style;
        description.lpfnWndProc = windowClass.procedure;
        description.hInstance = GetModuleHandleA(nullptr);
        description.hCursor = LoadCursor(nullptr, IDC_ARROW);
        // A negative stockBrush means no background brush, so default processing does not paint
        // over the client area when it is erased.
        description.hbrBackground = windowClass.stockBrush >= 0
                                        ? static_cast<HBRUSH>(GetStockObject(windowClass.stockBrush))
                                        : nullptr;
        description.lpszClassName = windowClass.name;
        RegisterClassA(&description);
    }
    return windowClass.name;
}

HWND showWindow(const TestWindowClass& windowClass, DWORD style, int x, int y, int width, int height)
{
    HWND window = CreateWindowA(registered(windowClass), "windowed output test", style, x, y, width, height,
                                nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        pumpMessages();
    }
    return window;
}

}  // namespace

HWND createWindowOfClass(const TestWindowClass& windowClass, int x, int y, int clientWidth, int clientHeight,
                         DWORD style)
{
    // The rectangle grows outwards from the client area, so its left and top can turn negative. If
    // a frame takes 4 on each side and 23 on top, 320x240 becomes (-4, -23, 324, 244), a window of
    // 328x267.
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&outer, style, FALSE);
    return showWindow(windowClass, style, x, y, outer.right - outer.left, outer.bottom - outer.top);
}

HWND createTestWindow(int x, int y, int clientWidth, int clientHeight, DWORD style, UINT classStyle)
{
    return createWindowOfClass(plainClass(classStyle), x, y, clientWidth, clientHeight, style);
}

HWND createPopupWindow(int x, int y, int width, int height)
{
    // A bare popup has no frame, so the size given is already the client size.
    return showWindow(plainClass(0), WS_POPUP, x, y, width, height);
}

void resizeClient(HWND window, int clientWidth, int clientHeight)
{
    RECT outer{0, 0, clientWidth, clientHeight};
    // The window's present style is read back, since the frame's size depends on it.
    AdjustWindowRect(&outer, static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE)), FALSE);
    SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    pumpMessages();
}

void pumpMessages()
{
    MSG message;
    // A null window takes messages for every window of this thread, and the loop ends once the
    // queue is empty.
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
    // A negative height makes the rows run from the top down, so pixel (x, y) is at y * width + x.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC windowDC = GetDC(window);
    HDC memoryDC = CreateCompatibleDC(windowDC);
    HBITMAP bitmap = CreateDIBSection(memoryDC, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDC, bitmap);
        BitBlt(memoryDC, 0, 0, width, height, windowDC, 0, 0, SRCCOPY);
        // GDI may batch its drawing, so the copy must be finished before the bitmap's memory is
        // read directly.
        GdiFlush();
        const auto* source = static_cast<const std::uint32_t*>(bits);
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            // The fourth byte carries no colour; clearing it leaves 0x00RRGGBB, which can be
            // compared directly.
            pixels[i] = source[i] & 0x00FFFFFF;
        }
        // A bitmap cannot be deleted while it is selected into a DC.
        SelectObject(memoryDC, previous);
        DeleteObject(bitmap);
    }
    DeleteDC(memoryDC);
    ReleaseDC(window, windowDC);
    return pixels;
}
