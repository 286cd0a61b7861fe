#pragma once
// Our procedure chained in front of the game's window procedure while a
// window shows the board's picture, so that Windows' paints of the window
// show the frame held, and a display-mode change is followed at once. It
// hands every message to the game's procedure first, unchanged, and gives
// back the game's answer. The procedure the window is given is the
// procedure page's code, outside this image (procedure_page.h).

#include <windows.h>

#include "procedure_page.h"

// Windows ours was left in front of because something chained in front of
// it; each keeps passing its messages on for the rest of the process. A
// window is chained only while there is room for one more, so a chained
// procedure can always be left in place.
constexpr int kStrandedLinks = kPageLinks - 1;

struct WindowChain {
    // Made at the first chaining of this load of the DLL, never freed: its
    // first link is the live one, serving the picture; the others are
    // stranded.
    ProcedurePage* page;
    bool followsDisplay;
    bool moduleKept;  // a reference of our own taken, never given back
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

// At an unload: ours is taken out where it is still the window's own
// procedure. Where something chained in front of it, it stays in the chain,
// and the procedure page, told the DLL is gone, hands that window's
// messages straight on from then on.
void unchainWindowProcedureForUnload();

// Whether the chained procedure sees this window's display-mode changes, so
// the depth need not be asked at every frame.
bool chainedProcedureFollowsDisplay(HWND window);

// The procedure a chained window has been given, for tests; null before the
// first chaining.
WNDPROC chainedProcedure();
