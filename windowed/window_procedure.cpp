// Our procedure chained in front of the game's window procedure while a
// window shows the board's picture, so that Windows' paints of the window
// show the frame held, and a display-mode change is followed at once. The
// page's code (procedure_page.h) asks it what to do with each message of a
// window the page serves: it hands every message to the game's procedure
// first, unchanged, and gives back the game's answer; after the few that
// leave it something to do, its finish does it.

#include "gdi_platform.h"
#include "held_frame.h"
#include "held_frame_repaint.h"
#include "window_chain.h"
#include "window_platform.h"
#include "window_state.h"

namespace {

// The message goes straight on to the game's procedure, by a jump that
// leaves nothing of ours on the stack.
void handOn(MessageRoute* route, const ProcedureLink& link)
{
    route->kind = kMessageHandedOn;
    route->procedure = link.gameProcedure;
    route->callProcedure = link.callProcedure;
}

// The page calls the game's procedure, then our finish if this DLL is
// still loaded by then.
void callThenFinish(MessageRoute* route, const ProcedureLink& link)
{
    handOn(route, link);
    route->kind = kMessageFinished;
}

void answer(MessageRoute* route, LRESULT answered)
{
    route->kind = kMessageAnswered;
    route->answer = answered;
}

// Left in front of whatever came after, or just taken out: every message
// passes straight on.
void routeHandedOn(MessageRoute* route, int index, const ProcedureLink& link, UINT message)
{
    handOn(route, link);
    if (message == WM_NCDESTROY) {
        forgetLinkOf(index, link.window);  // the last message the window gets
    }
}

// The few messages after which ours has something to do are finished after
// the game's procedure; every other one is handed on.
void routeLive(MessageRoute* route, const ProcedureLink& link, UINT message, WPARAM wParam)
{
    HWND window = link.window;
    // Chained in front of ours: from now on ours may never be taken out. The
    // reference is taken at the game's next Glide call, not here.
    noteChainInFront(link);
    RECT client;
    switch (message) {
    case WM_ERASEBKGND: {
        // The game's class brush must not flash over the picture that is about
        // to be painted again: its erase still runs, clipped to nothing.
        auto deviceContext = reinterpret_cast<HDC>(wParam);
        if (deviceContext == nullptr || !heldFrameClient(window, &client)) {
            break;
        }
        // Clipped only where the clip can be put back: the same DC goes on
        // to the game's paint.
        int saved = gdiPlatform.saveDC(deviceContext);
        if (saved == 0) {
            break;
        }
        gdiPlatform.excludeClipRect(deviceContext, 0, 0, client.right, client.bottom);
        callThenFinish(route, link);
        // Put back by the page, even if the game unloads this DLL in its erase:
        // the same DC goes on to the game's paint.
        route->undo = gdiPlatform.restoreDC;
        route->undoContext = deviceContext;
        route->undoSaved = saved;
        return;
    }
    case WM_PAINT:
        // Each paint keeps what it needs in its own route, on the stack: a
        // reopen or a game's exception inside the paint leaves nothing behind.
        route->framesShownBefore = windowState.framesShown;
        callThenFinish(route, link);
        return;
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED || !heldFrameClient(window, &client)) {
            break;
        }
        callThenFinish(route, link);
        return;
    case WM_DISPLAYCHANGE:
        callThenFinish(route, link);
        return;
    case WM_NCDESTROY:
        // The window is going: there is nothing to put back afterwards.
        forgetLinkOf(kLiveLink, window);
        break;
    default:
        break;
    }
    handOn(route, link);
}

__attribute__((force_align_arg_pointer)) void __stdcall routeWindowMessage(MessageRoute* route, HWND window,
                                                                           UINT message, WPARAM wParam, LPARAM)
{
    route->undo = nullptr;
    ProcedureLink link{};
    int index = linkServing(window, &link);
    if (index == kLiveLink) {
        routeLive(route, link, message, wParam);
    } else if (index > kLiveLink) {
        routeHandedOn(route, index, link, message);
    } else {
        answer(route, 0);  // ours was never put on this window
    }
}

// After the game's procedure, with the game's answer in the route, which
// the page returns unchanged.
__attribute__((force_align_arg_pointer)) void __stdcall finishWindowMessage(MessageRoute* route, HWND window,
                                                                            UINT message, WPARAM, LPARAM)
{
    if (!stillServing(window)) {
        return;
    }
    RECT client;
    switch (message) {
    case WM_PAINT:
        // A game that swaps from its own paint has shown that frame already.
        if (windowState.framesShown == route->framesShownBefore) {
            showHeldFrame(window);
        }
        break;
    case WM_SIZE:
        // Scaled anew, the whole picture changes, not just what was uncovered.
        if (heldFrameClient(window, &client)) {
            windowPlatform.invalidateRect(window, nullptr, FALSE);
        }
        break;
    case WM_DISPLAYCHANGE:
        followDisplayChange(window);
        break;
    default:
        break;
    }
}

}  // namespace

const MessageHandlers windowMessageHandlers = {routeWindowMessage, finishWindowMessage};
