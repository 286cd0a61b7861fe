#include "window_procedure.h"

#include "driver_binding.h"
#include "frame_presentation.h"
#include "gdi_platform.h"
#include "window_platform.h"

WindowChain windowChain = {};

namespace {

LONG ourProcedureWord()
{
    return reinterpret_cast<LONG>(&heldFrameProcedure);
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

LRESULT callGame(const ProcedureLink& link, UINT message, WPARAM wParam, LPARAM lParam)
{
    return link.unicode
               ? windowPlatform.callWindowProcW(link.gameProcedure, link.window, message, wParam, lParam)
               : windowPlatform.callWindowProcA(link.gameProcedure, link.window, message, wParam, lParam);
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
    for (ProcedureLink& link : windowChain.stranded) {
        if (link.window == window) {
            return &link;
        }
    }
    return nullptr;
}

// Left in front of whatever came after, passing every message straight on.
LRESULT strandedProcedure(ProcedureLink* link, UINT message, WPARAM wParam, LPARAM lParam)
{
    ProcedureLink called = *link;
    if (message == WM_NCDESTROY) {
        *link = ProcedureLink{};  // the last message the window gets
    }
    return callGame(called, message, wParam, lParam);
}

// True when this is still the window ours serves, after a call into the game
// (which may close the screen or reopen it elsewhere from inside it).
bool stillServing(HWND window)
{
    return windowChain.live.window == window;
}

LRESULT liveProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowChain& chain = windowChain;
    ProcedureLink link = chain.live;
    // Chained in front of ours: from now on ours may never be taken out.
    if (!chain.moduleKept && procedureOf(link) != ourProcedureWord()) {
        keepModuleLoaded();
    }
    switch (message) {
    case WM_ERASEBKGND: {
        // The game's class brush must not flash over the picture that is about
        // to be painted again: its erase still runs, clipped to nothing.
        RECT client;
        auto deviceContext = reinterpret_cast<HDC>(wParam);
        if (deviceContext == nullptr || !heldFrameClient(window, &client)) {
            break;
        }
        int saved = gdiPlatform.saveDC(deviceContext);
        gdiPlatform.excludeClipRect(deviceContext, 0, 0, client.right, client.bottom);
        LRESULT answer = callGame(link, message, wParam, lParam);
        gdiPlatform.restoreDC(deviceContext, saved);
        return answer;
    }
    case WM_PAINT: {
        bool outermost = chain.paintsUnderway == 0;
        if (outermost) {
            chain.shownDuringPaint = false;
        }
        ++chain.paintsUnderway;
        LRESULT answer = callGame(link, message, wParam, lParam);
        --chain.paintsUnderway;
        // A game that swaps from its own paint has shown that frame already.
        if (outermost && stillServing(window) && !chain.shownDuringPaint) {
            showHeldFrame(window);
        }
        return answer;
    }
    case WM_SIZE: {
        LRESULT answer = callGame(link, message, wParam, lParam);
        // Scaled anew, the whole picture changes, not just what was uncovered.
        RECT client;
        if (wParam != SIZE_MINIMIZED && stillServing(window) && heldFrameClient(window, &client)) {
            windowPlatform.invalidateRect(window, nullptr, FALSE);
        }
        return answer;
    }
    case WM_DISPLAYCHANGE: {
        LRESULT answer = callGame(link, message, wParam, lParam);
        if (stillServing(window)) {
            followDisplayChange(window);
        }
        return answer;
    }
    case WM_NCDESTROY:
        // The window is going: there is nothing to put back afterwards.
        chain.live = ProcedureLink{};
        break;
    default:
        break;
    }
    return callGame(link, message, wParam, lParam);
}

}  // namespace

LRESULT CALLBACK heldFrameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (stillServing(window)) {
        return liveProcedure(window, message, wParam, lParam);
    }
    ProcedureLink* stranded = strandedLinkOf(window);
    if (stranded != nullptr) {
        return strandedProcedure(stranded, message, wParam, lParam);
    }
    return 0;  // ours was never put on this window
}

bool chainWindowProcedure(HWND window)
{
    unchainWindowProcedure();
    WindowChain& chain = windowChain;
    if (window == nullptr || windowPlatform.getWindowThreadProcessId(window, nullptr) != windowPlatform.getCurrentThreadId()) {
        return false;
    }
    // Ours is in this window's chain already, or could not be left in place.
    if (strandedLinkOf(window) != nullptr || strandedLinkOf(nullptr) == nullptr) {
        return false;
    }
    ProcedureLink link{window, nullptr, windowPlatform.isWindowUnicode(window) != FALSE};
    if (link.unicode && !wideWindowCallsPresent()) {
        return false;
    }
    LONG previous = setProcedure(link, ourProcedureWord());
    if (previous == 0) {
        return false;
    }
    link.gameProcedure = reinterpret_cast<WNDPROC>(previous);
    chain.live = link;
    // Only top-level windows are sent WM_DISPLAYCHANGE.
    chain.followsDisplay = (windowPlatform.getWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0;
    chain.paintsUnderway = 0;
    chain.shownDuringPaint = false;
    return true;
}

void unchainWindowProcedure()
{
    WindowChain& chain = windowChain;
    ProcedureLink link = chain.live;
    if (link.window == nullptr) {
        return;
    }
    chain.live = ProcedureLink{};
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
    WindowChain& chain = windowChain;
    ProcedureLink link = chain.live;
    chain.live = ProcedureLink{};
    if (link.window != nullptr && windowPlatform.isWindow(link.window)) {
        restoreGameProcedure(link);
    }
}

bool windowProcedureChained(HWND window)
{
    return window != nullptr && windowChain.live.window == window;
}

bool chainedProcedureFollowsDisplay(HWND window)
{
    return windowProcedureChained(window) && windowChain.followsDisplay;
}

void noteFrameShownBySwap()
{
    if (windowChain.paintsUnderway > 0) {
        windowChain.shownDuringPaint = true;
    }
}
