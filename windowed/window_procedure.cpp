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

CallWindowProcCall callFormOf(const ProcedureLink& link)
{
    return link.unicode ? windowPlatform.callWindowProcW : windowPlatform.callWindowProcA;
}

LRESULT callGame(const ProcedureLink& link, UINT message, WPARAM wParam, LPARAM lParam)
{
    return callFormOf(link)(link.gameProcedure, link.window, message, wParam, lParam);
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

// True when this is still the window ours serves, after a call into the game
// (which may close the screen or reopen it elsewhere from inside it).
bool stillServing(HWND window)
{
    return windowChain.live.window == window;
}

// The message goes straight on to the game's procedure, by a jump that
// leaves nothing of ours on the stack: a game may unload this DLL from
// inside its own message.
void handOn(MessageRoute* route, const ProcedureLink& link)
{
    route->handedOn = 1;
    route->procedure = link.gameProcedure;
    route->callProcedure = callFormOf(link);
}

void answer(MessageRoute* route, LRESULT answered)
{
    route->handedOn = 0;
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

// The few messages after which ours has something to do call the game's
// procedure from here; every other one is handed on.
void routeLive(MessageRoute* route, HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowChain& chain = windowChain;
    ProcedureLink link = chain.live;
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
        answer(route, callGame(link, message, wParam, lParam));
        gdiPlatform.restoreDC(deviceContext, saved);
        return;
    }
    case WM_PAINT: {
        bool outermost = chain.paintsUnderway == 0;
        if (outermost) {
            chain.shownDuringPaint = false;
        }
        ++chain.paintsUnderway;
        answer(route, callGame(link, message, wParam, lParam));
        --chain.paintsUnderway;
        // A game that swaps from its own paint has shown that frame already.
        if (outermost && stillServing(window) && !chain.shownDuringPaint) {
            showHeldFrame(window);
        }
        return;
    }
    case WM_SIZE:
        if (wParam == SIZE_MINIMIZED || !heldFrameClient(window, &client)) {
            break;
        }
        answer(route, callGame(link, message, wParam, lParam));
        // Scaled anew, the whole picture changes, not just what was uncovered.
        if (stillServing(window) && heldFrameClient(window, &client)) {
            windowPlatform.invalidateRect(window, nullptr, FALSE);
        }
        return;
    case WM_DISPLAYCHANGE:
        answer(route, callGame(link, message, wParam, lParam));
        if (stillServing(window)) {
            followDisplayChange(window);
        }
        return;
    case WM_NCDESTROY:
        // The window is going: there is nothing to put back afterwards.
        chain.live = ProcedureLink{};
        break;
    default:
        break;
    }
    handOn(route, link);
}

}  // namespace

extern "C" __attribute__((force_align_arg_pointer)) void __stdcall routeWindowMessage(MessageRoute* route, HWND window,
                                                                                      UINT message, WPARAM wParam,
                                                                                      LPARAM lParam)
{
    if (stillServing(window)) {
        routeLive(route, window, message, wParam, lParam);
        return;
    }
    ProcedureLink* stranded = strandedLinkOf(window);
    if (stranded != nullptr) {
        routeStranded(route, stranded, message);
        return;
    }
    answer(route, 0);  // ours was never put on this window
}

// The procedure Windows calls: routes the message, then either returns the
// answer or jumps on into CallWindowProc with the game's procedure put in
// front of the caller's four words, so that the game's procedure returns
// straight to whoever sent the message.
asm("    .text\n"
    "    .globl _heldFrameProcedure@16\n"
    "    .def _heldFrameProcedure@16; .scl 2; .type 32; .endef\n"
    "    .p2align 4\n"
    "_heldFrameProcedure@16:\n"
    "    subl $16, %esp\n"  // the MessageRoute
    "    movl %esp, %eax\n"
    "    pushl 32(%esp)\n"  // lParam
    "    pushl 32(%esp)\n"  // wParam
    "    pushl 32(%esp)\n"  // message
    "    pushl 32(%esp)\n"  // window
    "    pushl %eax\n"
    "    call _routeWindowMessage@20\n"
    "    cmpl $0, 0(%esp)\n"
    "    jne 1f\n"
    "    movl 4(%esp), %eax\n"  // the answer
    "    addl $16, %esp\n"
    "    ret $16\n"
    "1:  movl 8(%esp), %ecx\n"   // the game's procedure
    "    movl 12(%esp), %eax\n"  // CallWindowProcA or W
    "    addl $16, %esp\n"
    "    popl %edx\n"  // the caller's return address
    "    pushl %ecx\n"
    "    pushl %edx\n"
    "    jmp *%eax\n");

void chainWindowProcedure(HWND window)
{
    unchainWindowProcedure();
    WindowChain& chain = windowChain;
    if (window == nullptr ||
        windowPlatform.getWindowThreadProcessId(window, nullptr) != windowPlatform.getCurrentThreadId()) {
        return;
    }
    // Ours is in this window's chain already, or could not be left in place.
    if (strandedLinkOf(window) != nullptr || strandedLinkOf(nullptr) == nullptr) {
        return;
    }
    ProcedureLink link{window, nullptr, windowPlatform.isWindowUnicode(window) != FALSE};
    if (link.unicode && !wideWindowCallsPresent()) {
        return;
    }
    LONG previous = setProcedure(link, ourProcedureWord());
    if (previous == 0) {
        return;
    }
    link.gameProcedure = reinterpret_cast<WNDPROC>(previous);
    chain.live = link;
    // Only top-level windows are sent WM_DISPLAYCHANGE.
    chain.followsDisplay = (windowPlatform.getWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0;
    chain.paintsUnderway = 0;
    chain.shownDuringPaint = false;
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

bool chainedProcedureFollowsDisplay(HWND window)
{
    return window != nullptr && windowChain.live.window == window && windowChain.followsDisplay;
}

void noteFrameShownBySwap()
{
    if (windowChain.paintsUnderway > 0) {
        windowChain.shownDuringPaint = true;
    }
}
