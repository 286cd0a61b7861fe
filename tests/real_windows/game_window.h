#pragma once
// A window with a procedure of its own, as a game's: a white class brush
// (so an erase that reaches the screen shows), its own BeginPaint and
// EndPaint, and a record of the messages and words it hears.

#include <windows.h>

#include <vector>

struct HeardMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

struct GameWindowLog {
    std::vector<HeardMessage> heard;  // WM_APP and above only
    int paints;
    // The client's centre pixel right after BeginPaint, when the erase is done.
    COLORREF centreAfterBeginPaint;
    // What GetClipBox says of the paint's DC right after BeginPaint.
    int clipAfterBeginPaint;
    // What the game does at the end of its WM_PAINT (a swap, for a game that
    // draws from its paints).
    void (*afterPaint)();
    // What the game does at a WM_APP message, before it answers.
    void (*atAppMessage)(UINT message);
};

extern GameWindowLog gameWindowLog;

// What the game's procedure answers a WM_APP message.
LRESULT gameAnswerTo(UINT message, WPARAM wParam);

LRESULT CALLBACK gameWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Shown and painted; the class has the given class style (0 or CS_OWNDC).
HWND createGameWindow(int x, int y, int clientWidth, int clientHeight, UINT classStyle = 0);

// The whole client area filled with this colour through a DC of its own,
// as another window lying over it would leave it.
void paintOver(HWND window, COLORREF colour);

// Invalidated with an erase, and painted at once.
void redrawNow(HWND window);
