#include "window_procedure.h"

#include "driver_binding.h"
#include "gdi_platform.h"
#include "held_frame.h"
#include "held_frame_repaint.h"
#include "window_platform.h"
#include "window_state.h"

WindowChain windowChain = {};

namespace {

ProcedureLink* liveLink()
{
    return windowChain.page != nullptr ? &windowChain.page->links[0] : nullptr;
}

LONG ourProcedureWord()
{
    return windowChain.page != nullptr ? reinterpret_cast<LONG>(pageProcedure(windowChain.page)) : 0;
}

LONG procedureOf(const ProcedureLink& link)
{
    return link.unicode ? windowPlatform.getWindowLongW(link.window, GWL_WNDPROC)
                        : windowPlatform.getWindowLongA(link.window, GWL_WNDPROC);
}

LONG setProcedure(const ProcedureLink& link, LONG procedure)
{
    return link.unicode ? windowPlatform.setWindowLongW(link.window, GWL_WNDPROC, procedure)
                        : windowPlatform.setWindowLongA(link.window, GWL_WNDPROC, procedure);
}

void restoreGameProcedure(const ProcedureLink& link)
{
    setProcedure(link, reinterpret_cast<LONG>(link.gameProcedure));
}

// One reference of our own, never given back: a window whose chain runs
// through ours must never call into a DLL that is gone.
bool keepModuleLoaded()
{
    WindowChain& chain = windowChain;
    if (!chain.moduleKept) {
        char path[MAX_PATH];
        DWORD length = windowPlatform.getModuleFileNameA(driverBinding.ownModule, path, sizeof path);
        // A path cut short would name another file.
        if (length > 0 && length < sizeof path) {
            chain.moduleKept = windowPlatform.loadLibraryA(path) != nullptr;
        }
    }
    return chain.moduleKept;
}

ProcedureLink* strandedLinkOf(HWND window)
{
    ProcedurePage* page = windowChain.page;
    for (int index = 1; page != nullptr && index < kPageLinks; ++index) {
        if (page->links[index].window == window) {
            return &page->links[index];
        }
    }
    return nullptr;
}

// True when this is still the window ours serves, after a call into the game
// (which may close the screen or reopen it elsewhere from inside it).
bool stillServing(HWND window)
{
    const ProcedureLink* live = liveLink();
    return live != nullptr && live->window == window;
}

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

// Left in front of whatever came after, passing every message straight on.
void routeStranded(MessageRoute* route, ProcedureLink* link, UINT message)
{
    handOn(route, *link);
    if (message == WM_NCDESTROY) {
        *link = ProcedureLink{};  // the last message the window gets
    }
}

// The few messages after which ours has something to do are finished after
// the game's procedure; every other one is handed on.
void routeLive(MessageRoute* route, ProcedureLink* live, UINT message, WPARAM wParam)
{
    WindowChain& chain = windowChain;
    ProcedureLink link = *live;
    HWND window = link.window;
    // Chained in front of ours: from now on ours may never be taken out.
    if (!chain.moduleKept && procedureOf(link) != ourProcedureWord()) {
        keepModuleLoaded();
    }
    RECT client;
    switch (message) {
    case WM_ERASEBKGND: {
        // The game's class brush must not flash over the picture that is about
        // to be painted again: its erase still runs, clipped to nothing.
        auto deviceContext = reinterpret_cast<HDC>(wParam);
        if (deviceContext == nullptr || !heldFrameClient(window, &client)) {
            break;
        }
        int saved = gdiPlatform.saveDC(deviceContext);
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
        *live = ProcedureLink{};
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
    if (stillServing(window)) {
        routeLive(route, &windowChain.page->links[0], message, wParam);
        return;
    }
    ProcedureLink* stranded = strandedLinkOf(window);
    if (stranded != nullptr) {
        routeStranded(route, stranded, message);
        return;
    }
    answer(route, 0);  // ours was never put on this window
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

bool pageMade()
{
    if (windowChain.page == nullptr) {
        windowChain.page = makeProcedurePage(routeWindowMessage, finishWindowMessage);
    }
    return windowChain.page != nullptr;
}

}  // namespace

void chainWindowProcedure(HWND window)
{
    unchainWindowProcedure();
    WindowChain& chain = windowChain;
    if (window == nullptr ||
        windowPlatform.getWindowThreadProcessId(window, nullptr) != windowPlatform.getCurrentThreadId()) {
        return;
    }
    if (!pageMade()) {
        return;
    }
    // Ours is in this window's chain already, or could not be left in place.
    if (strandedLinkOf(window) != nullptr || strandedLinkOf(nullptr) == nullptr) {
        return;
    }
    // The page calls these, after an unload too.
    bindProcedureCalls();
    bindRestoreDC();
    ProcedureLink link{window, nullptr, nullptr, windowPlatform.isWindowUnicode(window) != FALSE};
    if (link.unicode && !wideWindowCallsPresent()) {
        return;
    }
    link.callProcedure = link.unicode ? windowPlatform.callWindowProcW : windowPlatform.callWindowProcA;
    LONG previous = setProcedure(link, ourProcedureWord());
    if (previous == 0) {
        return;
    }
    link.gameProcedure = reinterpret_cast<WNDPROC>(previous);
    chain.page->links[0] = link;
    // Only top-level windows are sent WM_DISPLAYCHANGE.
    chain.followsDisplay = (windowPlatform.getWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0;
}

void unchainWindowProcedure()
{
    ProcedureLink* live = liveLink();
    if (live == nullptr || live->window == nullptr) {
        return;
    }
    ProcedureLink link = *live;
    *live = ProcedureLink{};
    if (!windowPlatform.isWindow(link.window)) {
        return;
    }
    if (procedureOf(link) == ourProcedureWord()) {
        restoreGameProcedure(link);
        return;
    }
    // Room for it was made sure of at the chaining.
    ProcedureLink* room = strandedLinkOf(nullptr);
    if (room != nullptr && keepModuleLoaded()) {
        *room = link;
        return;
    }
    // Without a reference of our own ours cannot stay: what came after it is
    // cut out rather than left calling into a DLL that may go.
    restoreGameProcedure(link);
}

void unchainWindowProcedureForUnload()
{
    ProcedurePage* page = windowChain.page;
    if (page == nullptr) {
        return;
    }
    ProcedureLink& live = page->links[0];
    if (live.window != nullptr && windowPlatform.isWindow(live.window) && procedureOf(live) == ourProcedureWord()) {
        restoreGameProcedure(live);
        live = ProcedureLink{};
    }
    // A link left in the page (something chained in front of ours, seen or
    // not) is handed straight on by the page from now on, as is any message
    // still inside the game's procedure when this runs.
    page->dllLoaded = 0;
}

bool chainedProcedureFollowsDisplay(HWND window)
{
    return window != nullptr && stillServing(window) && windowChain.followsDisplay;
}

WNDPROC chainedProcedure()
{
    return windowChain.page != nullptr ? pageProcedure(windowChain.page) : nullptr;
}
