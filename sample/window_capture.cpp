/*
 * Copies a window's client area into a 24-bit memory bitmap and hands its pixels to writeBmp24.
 * False means an empty area or a failed step.
 */
#include "window_capture.h"

#include <cstdint>

#include "bmp_file.h"

bool saveClientArea(HWND window, const char* path) {
    RECT client;
    if (!GetClientRect(window, &client) || client.right <= 0 || client.bottom <= 0) {
        return false;
    }
    const int width = client.right;
    const int height = client.bottom;

    BITMAPINFO description{};
    description.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    description.bmiHeader.biWidth = width;
    description.bmiHeader.biHeight = -height;  // top row first
    description.bmiHeader.biPlanes = 1;
    description.bmiHeader.biBitCount = 24;
    description.bmiHeader.biCompression = BI_RGB;

    HDC windowDc = GetDC(window);
    HDC memoryDc = CreateCompatibleDC(windowDc);
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(windowDc, &description, DIB_RGB_COLORS, &bits, nullptr, 0);
    bool saved = false;
    if (memoryDc != nullptr && bitmap != nullptr) {
        HGDIOBJ previous = SelectObject(memoryDc, bitmap);
        const bool copied = BitBlt(memoryDc, 0, 0, width, height, windowDc, 0, 0, SRCCOPY) != 0;
        // GDI may batch its calls, so the copy must be finished before the pixels are read
        // directly through bits.
        GdiFlush();
        if (copied) {
            // Bitmap rows are padded to whole 4-byte words: a width of 3 gives 9 bytes, rounded up
            // to 12.
            const int rowBytes = (width * 3 + 3) & ~3;
            saved = writeBmp24(path, width, height, static_cast<const std::uint8_t*>(bits), rowBytes);
        }
        // A bitmap cannot be deleted while it is selected into a device context.
        SelectObject(memoryDc, previous);
    }
    if (bitmap != nullptr) {
        DeleteObject(bitmap);
    }
    if (memoryDc != nullptr) {
        DeleteDC(memoryDc);
    }
    ReleaseDC(window, windowDc);
    return saved;
}
