#include "game_window.h"

#include "test_window.h"

GameWindowLog gameWindowLog = {};

LRESULT gameAnswerTo(UINT message, WPARAM wParam)
{
    return static_cast<LRESULT>(0x5A000000u + (message - WM_APP) * 0x100 + (wParam & 0xFF));
}

LRESULT CALLBACK gameWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_APP) {
        gameWindowLog.heard.push_back(HeardMessage{message, wParam, lParam});
        if (gameWindowLog.atAppMessage != nullptr) {
            gameWindowLog.atAppMessage(message);
        }
        return gameAnswerTo(message, wParam);
    }
    if (message == WM_PAINT) {
        ++gameWindowLog.paints;
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        RECT client{};
        GetClientRect(window, &client);
        HDC screen = GetDC(window);
        gameWindowLog.centreAfterBeginPaint = GetPixel(screen, client.right / 2, client.bottom / 2);
        ReleaseDC(window, screen);
        EndPaint(window, &paint);
        if (gameWindowLog.afterPaint != nullptr) {
            gameWindowLog.afterPaint();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

namespace {

const char* gameClass(UINT classStyle)
{
    static const char* const kClassNames[] = {"GlideGameWindow", "GlideGameWindowOwnDC"};
    static bool registered[2] = {false, false};
    int kind = (classStyle & CS_OWNDC) != 0 ? 1 : 0;
    if (!registered[kind]) {
        WNDCLASSA windowClass{};
        windowClass.style = classStyle;
        windowClass.lpfnWndProc = gameWindowProcedure;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = kClassNames[kind];
        RegisterClassA(&windowClass);
        registered[kind] = true;
    }
    return kClassNames[kind];
}

}  // namespace

HWND createGameWindow(int x, int y, int clientWidth, int clientHeight, UINT classStyle)
{
    RECT outer{0, 0, clientWidth, clientHeight};
    AdjustWindowRect(&outer, WS_OVERLAPPEDWINDOW, FALSE);
    HWND window = CreateWindowA(gameClass(classStyle), "game window", WS_OVERLAPPEDWINDOW, x, y,
                                outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    if (window != nullptr) {
        ShowWindow(window, SW_SHOWNORMAL);
        UpdateWindow(window);
        pumpMessages();
    }
    return window;
}

void paintOver(HWND window, COLORREF colour)
{
    RECT client{};
    GetClientRect(window, &client);
    HDC deviceContext = GetDC(window);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(deviceContext, &client, brush);
    DeleteObject(brush);
    ReleaseDC(window, deviceContext);
}

void redrawNow(HWND window)
{
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
