#pragma once
// Our procedure chained in front of the game's window procedure while a
// window shows the board's picture, so that Windows' paints of the window
// show the frame held, and a display-mode change is followed at once. It
// hands every message to the game's procedure first, unchanged, and gives
// back the game's answer.

#include <windows.h>

#include <cstddef>
#include <cstdint>

// Windows ours was left in front of because something chained in front of
// it; each keeps passing its messages on for the rest of the process. A
// window is chained only while there is room for one more, so a chained
// procedure can always be left in place.
constexpr int kStrandedLinks = 8;

struct ProcedureLink {
    HWND window;  // null: no link
    WNDPROC gameProcedure;
    bool unicode;  // the procedure is set, read and called in the W forms
};

struct WindowChain {
    ProcedureLink live;  // chained, serving the picture
    bool followsDisplay;
    int paintsUnderway;
    bool shownDuringPaint;
    bool moduleKept;  // a reference of our own taken, never given back
    ProcedureLink stranded[kStrandedLinks];
};

extern WindowChain windowChain;

// Chains ours in front of the window's procedure, first taking it out of a
// window it is in. Only a window of the calling thread is taken: another
// thread's paints would race the swaps.
void chainWindowProcedure(HWND window);

// Takes ours out of the chain where it is still the window's own procedure.
// Where something chained in front of it since, taking it out would cut
// that chain: it stays, passing every message straight on, and this DLL
// keeps itself loaded for the rest of the process.
void unchainWindowProcedure();

// At an unload while chained: the module is going away, so ours cannot
// stay even where something chained in front of it; it is taken out.
void unchainWindowProcedureForUnload();

// Whether the chained procedure sees this window's display-mode changes, so
// the depth need not be asked at every frame.
bool chainedProcedureFollowsDisplay(HWND window);

// A swap has shown a frame: a paint under way has it already.
void noteFrameShownBySwap();

// The procedure as it is chained (a few instructions of assembly that route
// each message), for tests.
extern "C" LRESULT CALLBACK heldFrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

using CallWindowProcCall = LRESULT(WINAPI*)(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);

// What becomes of one message: answered by ours, which has called the
// game's procedure itself, or handed on to it. Read by the assembly at
// these offsets.
struct MessageRoute {
    std::uint32_t handedOn;
    LRESULT answer;
    WNDPROC procedure;
    CallWindowProcCall callProcedure;
};
static_assert(offsetof(MessageRoute, handedOn) == 0 && offsetof(MessageRoute, answer) == 4 &&
                  offsetof(MessageRoute, procedure) == 8 && offsetof(MessageRoute, callProcedure) == 12 &&
                  sizeof(MessageRoute) == 16,
              "the procedure's assembly reads the route at these offsets");
