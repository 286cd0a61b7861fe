#pragma once
// Our procedure put in front of the game's window procedure, and taken out
// again: the page whose code the window is given (procedure_page.h,
// outside this image), the links it serves, the reference that keeps this
// DLL loaded behind a chain that runs through ours, and the unload's wait
// for the messages inside the image. What ours does with each message is
// the window's procedure's (window_procedure.cpp), above this.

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
    // The process's page (procedure_page.h), taken up at the first chaining
    // of this load of the DLL and given up at its unload; never freed.
    ProcedurePage* page;
    bool followsDisplay;
    bool moduleKept;  // a reference of our own taken, never given back
    // A message saw something chained in front of ours: the game's next
    // Glide call takes the reference (never a window message: the loader
    // lock may be held by a thread that waits for this window's thread).
    bool keepWanted;
};

extern WindowChain windowChain;

// Inside each of our entries the game calls: takes the reference that keeps
// this DLL loaded, if a message asked for it; one test of a flag otherwise.
void keepModuleLoadedAsWanted();
inline void takeWantedModuleKeep()
{
    if (windowChain.keepWanted) {
        keepModuleLoadedAsWanted();
    }
}

// What the page's code calls for each message of a window it serves, and
// after the game's procedure where the route asked for it; defined with
// the window's procedure.
struct MessageHandlers {
    RouteCall route;
    RouteCall finish;
};
extern const MessageHandlers windowMessageHandlers;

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

// Takes ours out of the chain where it is still the window's own procedure:
// the game's is given back first, and the link let go only after, so a
// message on its way meanwhile still finds it. Where the window's procedure
// is the one ours replaced already (something that chained itself in
// before ours and took itself out since, taking ours with it), ours is out
// as well. Where something chained in front of ours since, taking it out
// would cut that chain: it stays, passing every message straight on, and
// this DLL keeps itself loaded for the rest of the process if it can (the
// page passes them on after an unload too). Where the game's procedure
// cannot be given back, the window goes on calling the page, which goes on
// passing its messages on.
void unchainWindowProcedure();

// At an unload: ours is taken out of the live window's chain as a close
// would (but this DLL keeps nothing loaded), and the procedure page, told
// the DLL is gone, hands every message of a window it still serves straight
// on from then on. Then waits, up to kUnloadWaitMilliseconds, for every
// message inside this image through the page to leave it: true once none
// is, and the page is given up for a later load; false if one still is by
// then (the unload goes on regardless; that thread then runs on into code
// that is gone). The caller holds the loader lock: nothing a message does
// inside the image may need it.
bool unchainWindowProcedureForUnload();
constexpr DWORD kUnloadWaitMilliseconds = 5000;

// For the route.
//
// The link serving this window, copied whole, and its index: the live one
// first; -1 where ours was never put on it.
int linkServing(HWND window, ProcedureLink* link);
// The window's last message: its link goes, unless the link was given to
// another window meanwhile.
void forgetLinkOf(int index, HWND window);
// True when this is still the window ours serves, after a call into the game
// (which may close the screen or reopen it elsewhere from inside it).
bool stillServing(HWND window);
// Something chained in front of ours on the live window: from now on ours
// may never be taken out, and the game's next Glide call takes the
// reference that keeps this DLL loaded.
void noteChainInFront(const ProcedureLink& link);

// Whether the chained procedure sees this window's display-mode changes, so
// the depth need not be asked at every frame.
bool chainedProcedureFollowsDisplay(HWND window);

// The procedure a chained window has been given, for tests; null before the
// first chaining.
WNDPROC chainedProcedure();
