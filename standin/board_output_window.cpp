/*
 * Shows 5:6:5 frames in a desktop window that stands for the board's monitor. showBoardFrame makes
 * the window when needed, stores the frame in the shared output state and draws it at once;
 * WM_PAINT later redraws from that same state. Hiding keeps the window and frame, while destroying
 * clears both.
 */
#include "board_output_window.h"

#include <windows.h>

namespace {

struct FrameDescription {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

struct BoardOutput {
    HWND window;
    // Borrowed, not copied: the caller's buffer must stay readable until another frame replaces it
    // or the output is destroyed, because WM_PAINT reads it again.
    const std::uint16_t* pixels;
    int width;
    int height;
};

BoardOutput output;

void paintFrame(HDC target)
{
    if (output.pixels == nullptr) {
        return;
    }
    FrameDescription description{};
    description.header.biSize = sizeof(BITMAPINFOHEADER);
    description.header.biWidth = output.width;
    // A negative height marks the rows as top-down, so the first row of pixels lands at the top; a
    // positive one would flip the picture.
    description.header.biHeight = -output.height;
    description.header.biPlanes = 1;
    description.header.biBitCount = 16;
    description.header.biCompression = BI_BITFIELDS;
    description.masks[0] = 0xF800;
    description.masks[1] = 0x07E0;
    description.masks[2] = 0x001F;
    SetDIBitsToDevice(target, 0, 0, output.width, output.height, 0, 0, 0, output.height, output.pixels,
                      reinterpret_cast<const BITMAPINFO*>(&description), DIB_RGB_COLORS);
}

LRESULT CALLBACK boardOutputProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC target = BeginPaint(window, &paint);
        paintFrame(target);
        EndPaint(window, &paint);
        return 0;
    }
    case WM_CLOSE:
        // The board's monitor cannot be closed by the user; the application closes the screen.
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

HWND makeWindow(int width, int height)
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = boardOutputProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kBoardOutputWindowClass;
    RegisterClassA(&windowClass);  // fails harmlessly when already registered

    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_MINIMIZEBOX;
    RECT outer{0, 0, width, height};
    // Grows the rectangle by caption and borders, moving left and top below zero, so the
    // differences below give an outer size whose client area is width x height.
    AdjustWindowRect(&outer, style, FALSE);
    return CreateWindowA(kBoardOutputWindowClass, kBoardOutputWindowTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                         outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr, instance, nullptr);
}

}  // namespace

void showBoardFrame(const std::uint16_t* pixels, int width, int height)
{
    // A change from 640x480 to 800x600, say, replaces the window, since its client area is sized
    // only at creation.
    if (output.window != nullptr && (output.width != width || output.height != height)) {
        destroyBoardOutput();
    }
    if (output.window == nullptr) {
        output.window = makeWindow(width, height);
    }
    output.pixels = pixels;
    output.width = width;
    output.height = height;
    if (!IsWindowVisible(output.window)) {
        // Shows the window without taking activation from the application.
        ShowWindow(output.window, SW_SHOWNOACTIVATE);
    }
    HDC target = GetDC(output.window);
    paintFrame(target);
    ReleaseDC(output.window, target);
    // The frame has just been drawn, so any pending WM_PAINT would only repeat it.
    ValidateRect(output.window, nullptr);
}

void hideBoardOutput()
{
    if (output.window != nullptr) {
        ShowWindow(output.window, SW_HIDE);
    }
}

void destroyBoardOutput()
{
    if (output.window != nullptr) {
        DestroyWindow(output.window);
    }
    output = BoardOutput{};
}
