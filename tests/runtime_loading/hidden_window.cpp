/*
 * Registers a window class and creates a window of it, hidden because the style lacks WS_VISIBLE.
 * Later calls reuse the registered class.
 */
#include "hidden_window.h"

HWND createHiddenWindow()
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "GlideRuntimeLoadingTest";
    RegisterClassA(&windowClass);
    return CreateWindowA(windowClass.lpszClassName, "runtime loading test", WS_OVERLAPPEDWINDOW, 100, 100, 400,
                         300, nullptr, nullptr, windowClass.hInstance, nullptr);
}
