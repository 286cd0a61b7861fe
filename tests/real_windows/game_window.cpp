#include "game_window.h"

#include "test_window.h"

GameWindowLog gameWindowLog = {};

LRESULT gameAnswerTo(UINT message, WPARAM wParam)
{
    // Only the low byte of wParam counts: WM_APP + 2 with 9 gives 0x5A000209, and so would 0x109.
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
        RECT clipBox{};
        gameWindowLog.clipAfterBeginPaint = GetClipBox(paint.hdc, &clipBox);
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

HWND createGameWindow(int x, int y, int clientWidth, int clientHeight, UINT classStyle)
{
    static const TestWindowClass kGameClasses[] = {
        {"GlideGameWindow", 0, gameWindowProcedure, WHITE_BRUSH},
        {"GlideGameWindowOwnDC", CS_OWNDC, gameWindowProcedure, WHITE_BRUSH},
    };
    return createWindowOfClass(kGameClasses[(classStyle & CS_OWNDC) != 0 ? 1 : 0], x, y, clientWidth, clientHeight);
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
    // RDW_UPDATENOW has WM_PAINT handled before the call returns, so afterPaint has run by then.
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}
