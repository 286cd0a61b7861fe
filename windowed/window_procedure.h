#pragma once
// Our procedure chained in front of the game's window procedure while a
// window shows the board's picture, so that Windows' paints of the window
// show the frame held, and a display-mode change is followed at once. It
// hands every message to the game's procedure first, unchanged, and gives
// back the game's answer. The procedure the window is given is the
// procedure page's code, outside this image (procedure_page.h).

#include <windows.h>

#include "procedure_page.h"

// The page's links: the live window's, serving the picture; the window ours
// was last taken out of, so that a message already on its way to ours when
// a close gave the game's procedure back still reaches the game's; and
// those of windows ours was left in front of because something chained in
// front of it, each passing its messages on for the rest of the process. A
// window is chained only while there is room for one more of those, so a
// chained procedure can always be left in place.
constexpr int kLiveLink = 0;
constexpr int kFormerLink = 1;
constexpr int kFirstStrandedLink = 2;
constexpr int kStrandedLinks = kPageLinks - kFirstStrandedLink;

struct WindowChain {
    // Made at the first chaining of this load of the DLL; freed at its
    // unload when no window's chain runs through it and no message is in it.
    ProcedurePage* page;
    bool followsDisplay;
    bool moduleKept;  // a reference of our own taken, never given back
};

extern WindowChain windowChain;

// The links are read and written whole under a guard of their own, by the
// window's thread routing a message and by a close on any thread. Made at
// the process attach, before any thread can reach it; ended at the detach
// only once no thread can be inside.
void makeProcedureLinkGuard();
void endProcedureLinkGuard();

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
// procedure, and the procedure page, told the DLL is gone, hands every
// message of a window it still serves straight on from then on. Waits, up
// to kUnloadWaitMilliseconds, for messages inside this image to leave it;
// false if one is still inside by then. The page is freed once nothing is
// in it and no window's chain runs through it.
bool unchainWindowProcedureForUnload();
constexpr DWORD kUnloadWaitMilliseconds = 5000;

// Whether the chained procedure sees this window's display-mode changes, so
// the depth need not be asked at every frame.
bool chainedProcedureFollowsDisplay(HWND window);

// The procedure a chained window has been given, for tests; null before the
// first chaining.
WNDPROC chainedProcedure();
