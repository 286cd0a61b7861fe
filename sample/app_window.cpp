#include "app_window.h"

namespace {

constexpr char kWindowClass[] = "GlideSampleWindow";
constexpr DWORD kWindowStyle = WS_OVERLAPPEDWINDOW;

// The board tracks where the window is and whether it is in front; its
// answer only matters to a full-screen board, which the sample does not
// rely on, so failures are left for the next message to retry.
void tellBoard(const AppWindow* window, GlideWord code) {
    if (window != nullptr && window->glideOpen) {
        window->glide->grSstControl(code);
    }
}

LRESULT CALLBACK appWindowProcedure(HWND handle, UINT message, WPARAM wParam, LPARAM lParam) {
    AppWindow* window = reinterpret_cast<AppWindow*>(GetWindowLongPtrA(handle, GWLP_USERDATA));
    switch (message) {
    case WM_MOVE:
        tellBoard(window, kGlideControlMove);
        return 0;
    case WM_SIZE:
        tellBoard(window, kGlideControlResize);
        return 0;
    case WM_ACTIVATE:
        tellBoard(window, LOWORD(wParam) == WA_INACTIVE ? kGlideControlDeactivate : kGlideControlActivate);
        return 0;
    case WM_CLOSE:
        // Glide is closed before the window goes, so only note the request.
        if (window != nullptr) {
            window->closeRequested = true;
        }
        return 0;
    case WM_ERASEBKGND:
        // Every frame covers the client area; erasing would only flicker.
        return 1;
    default:
        return DefWindowProcA(handle, message, wParam, lParam);
    }
}

bool registerWindowClass(HINSTANCE instance) {
    WNDCLASSA windowClass{};
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = appWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kWindowClass;
    return RegisterClassA(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

}  // namespace

bool createAppWindow(AppWindow& window, const GlideApi& glide, int clientWidth, int clientHeight) {
    window = AppWindow{nullptr, &glide, false, false};
    HINSTANCE instance = GetModuleHandleA(nullptr);
    if (!registerWindowClass(instance)) {
        return false;
    }
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&outer, kWindowStyle, FALSE);
    window.handle = CreateWindowExA(0, kWindowClass, "Glide sample", kWindowStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                                    outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                    instance, nullptr);
    if (window.handle == nullptr) {
        return false;
    }
    SetWindowLongPtrA(window.handle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&window));
    ShowWindow(window.handle, SW_SHOW);
    UpdateWindow(window.handle);
    return true;
}

bool pumpMessages(AppWindow& window) {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) {
            window.closeRequested = true;
        }
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return !window.closeRequested;
}

void destroyAppWindow(AppWindow& window) {
    if (window.handle != nullptr) {
        SetWindowLongPtrA(window.handle, GWLP_USERDATA, 0);
        DestroyWindow(window.handle);
        window.handle = nullptr;
    }
}
