#include "window_chain.h"

#include "driver_binding.h"
#include "gdi_platform.h"
#include "window_platform.h"

WindowChain windowChain = {};

namespace {

// Made at the process attach, so no thread can find it half made.
CRITICAL_SECTION linkGuard;
bool linkGuardMade = false;

// Held only around copying links in or out: never across a call.
struct LinkGuard {
    LinkGuard() { EnterCriticalSection(&linkGuard); }
    ~LinkGuard() { LeaveCriticalSection(&linkGuard); }
    LinkGuard(const LinkGuard&) = delete;
    LinkGuard& operator=(const LinkGuard&) = delete;
};

ProcedureLink* linkAt(int index)
{
    return &windowChain.page->links[index];
}

ProcedureLink readLink(int index)
{
    LinkGuard guard;
    return *linkAt(index);
}

void writeLink(int index, const ProcedureLink& link)
{
    LinkGuard guard;
    *linkAt(index) = link;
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

// Taken out: kept as the former link, for a message already on its way.
void formerLink(const ProcedureLink& link)
{
    LinkGuard guard;
    *linkAt(kFormerLink) = link;
    if (linkAt(kLiveLink)->window == link.window) {
        *linkAt(kLiveLink) = ProcedureLink{};
    }
}

// The image's own path, for the reference that keeps it loaded; empty when
// it did not fit.
char ownPath[MAX_PATH];

// The game's procedure is the window's own again; the link is let go only
// after, kept as the former link, so that a message that found ours just
// before still reaches the game's. False, with nothing let go, where the
// procedure could not be given back.
bool giveBackGameProcedure(const ProcedureLink& link)
{
    if (setProcedure(link, reinterpret_cast<LONG>(link.gameProcedure)) == 0) {
        return false;
    }
    formerLink(link);
    return true;
}

// Whether this DLL should take a reference of its own, once: a window whose
// chain runs through ours keeps it loaded if it can.
bool claimModuleKeep()
{
    WindowChain& chain = windowChain;
    LinkGuard guard;
    chain.keepWanted = false;
    if (chain.moduleKept || ownPath[0] == '\0') {
        return false;
    }
    chain.moduleKept = true;
    return true;
}

// From a Glide call, never from inside a message.
void keepModuleLoaded()
{
    if (claimModuleKeep() && windowPlatform.loadLibraryA(ownPath) == nullptr) {
        LinkGuard guard;
        windowChain.moduleKept = false;
    }
}

// The stranded link of this window (null: the first free one), if any.
int strandedIndexOf(HWND window)
{
    if (windowChain.page == nullptr) {
        return -1;
    }
    LinkGuard guard;
    for (int index = kFirstStrandedLink; index < kPageLinks; ++index) {
        if (linkAt(index)->window == window) {
            return index;
        }
    }
    return -1;
}

// Left in the chain, the live link passes every message on, this DLL loaded
// or not. Room for it was made sure of at the chaining.
void strandLiveLink(const ProcedureLink& link)
{
    int room = strandedIndexOf(nullptr);
    LinkGuard guard;
    if (room >= 0) {
        *linkAt(room) = link;
    }
    if (linkAt(kLiveLink)->window == link.window) {
        *linkAt(kLiveLink) = ProcedureLink{};
    }
}

// Ours out of the live window's chain, or left in it passing messages on.
// True when it was left in front of something chained since.
bool takeOutLiveLink()
{
    ProcedureLink link = readLink(kLiveLink);
    if (link.window == nullptr) {
        return false;
    }
    if (!windowPlatform.isWindow(link.window)) {
        forgetLinkOf(kLiveLink, link.window);
        return false;
    }
    LONG procedure = procedureOf(link);
    if (procedure == ourProcedureWord()) {
        if (!giveBackGameProcedure(link)) {
            strandLiveLink(link);
        }
        return false;
    }
    if (procedure == reinterpret_cast<LONG>(link.gameProcedure)) {
        formerLink(link);
        return false;
    }
    strandLiveLink(link);
    return true;
}

// The page calls these outside the image, after an unload too, so they
// are the system DLLs' own addresses.
void bindPageCalls()
{
    bindProcedureCalls();
    bindRestoreDC();
}

// A link of a window that is gone, left by an earlier load, frees its slot
// (the window's handle may be handed to a new window).
void forgetGoneWindows(ProcedurePage* page)
{
    LinkGuard guard;
    for (int index = kFirstStrandedLink; index < kPageLinks; ++index) {
        HWND window = page->links[index].window;
        if (window != nullptr && !windowPlatform.isWindow(window)) {
            page->links[index] = ProcedureLink{};
        }
    }
}

// The process's page, made by an earlier load or now; null only when this
// load had to make one of its own and could not.
ProcedurePage* takeUpPage()
{
    ProcedurePage* recorded = trustedProcedurePage(windowPlatform.recordedProcessPage());
    if (recorded != nullptr &&
        takeProcedurePage(recorded, windowMessageHandlers.route, windowMessageHandlers.finish)) {
        forgetGoneWindows(recorded);
        return recorded;
    }
    ProcedurePage* page = makeProcedurePage();
    if (page == nullptr) {
        return nullptr;
    }
    takeProcedurePage(page, windowMessageHandlers.route, windowMessageHandlers.finish);
    // One that did not pass (or another copy of the DLL's, still served by
    // it) keeps its record; this page then stays this load's alone.
    if (recorded == nullptr) {
        windowPlatform.recordProcessPage(page);
    }
    return page;
}

bool pageMade()
{
    WindowChain& chain = windowChain;
    if (chain.page != nullptr) {
        return true;
    }
    ProcedurePage* page = takeUpPage();
    if (page == nullptr) {
        return false;
    }
    // A path cut short would name another file: none then, and no reference.
    DWORD length = windowPlatform.getModuleFileNameA(driverBinding.ownModule, ownPath, sizeof ownPath);
    if (length == 0 || length >= sizeof ownPath) {
        ownPath[0] = '\0';
    }
    chain.page = page;
    return true;
}

}  // namespace

void forgetLinkOf(int index, HWND window)
{
    LinkGuard guard;
    if (linkAt(index)->window == window) {
        *linkAt(index) = ProcedureLink{};
    }
}

int linkServing(HWND window, ProcedureLink* link)
{
    LinkGuard guard;
    for (int index = kLiveLink; index < kPageLinks; ++index) {
        if (linkAt(index)->window == window) {
            *link = *linkAt(index);
            return index;
        }
    }
    return -1;
}

// One aligned word, read whole.
bool stillServing(HWND window)
{
    return windowChain.page != nullptr && window != nullptr && linkAt(kLiveLink)->window == window;
}

void noteChainInFront(const ProcedureLink& link)
{
    WindowChain& chain = windowChain;
    if (chain.moduleKept || chain.keepWanted || procedureOf(link) == ourProcedureWord()) {
        return;
    }
    LinkGuard guard;
    chain.keepWanted = true;
}

void keepModuleLoadedAsWanted()
{
    keepModuleLoaded();
}

void makeProcedureLinkGuard()
{
    if (!linkGuardMade) {
        InitializeCriticalSection(&linkGuard);
        linkGuardMade = true;
    }
}

void endProcedureLinkGuard()
{
    if (linkGuardMade) {
        DeleteCriticalSection(&linkGuard);
        linkGuardMade = false;
    }
}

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
    bindPageCalls();
    // Ours is in this window's chain already, or could not be left in place.
    if (strandedIndexOf(window) >= 0 || strandedIndexOf(nullptr) < 0) {
        return;
    }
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
    writeLink(kLiveLink, link);
    // Only top-level windows are sent WM_DISPLAYCHANGE.
    chain.followsDisplay = (windowPlatform.getWindowLongA(window, GWL_STYLE) & WS_CHILD) == 0;
}

void unchainWindowProcedure()
{
    if (windowChain.page != nullptr && takeOutLiveLink()) {
        keepModuleLoaded();
    }
}

bool unchainWindowProcedureForUnload()
{
    ProcedurePage* page = windowChain.page;
    if (page == nullptr) {
        return true;
    }
    takeOutLiveLink();
    // A link left in the page (something chained in front of ours, seen or
    // not) is handed straight on by the page from now on, as is any message
    // still inside the game's procedure when this runs. A message that
    // counted itself into the image before this has to leave it: one that
    // counts itself in after finds the page marked and stays out.
    __sync_lock_test_and_set(&page->dllLoaded, 0u);
    DWORD start = GetTickCount();
    while (messageInImage(page)) {
        if (GetTickCount() - start >= kUnloadWaitMilliseconds) {
            return false;
        }
        // Not Sleep(0): on Windows 9x that never lets a thread of lower
        // priority run, and the window's thread may be one.
        Sleep(1);
    }
    // Nothing of this image is reached through the page any more: a later
    // load may take it up.
    windowChain.page = nullptr;
    giveUpProcedurePage(page);
    return true;
}

bool chainedProcedureFollowsDisplay(HWND window)
{
    return window != nullptr && stillServing(window) && windowChain.followsDisplay;
}

WNDPROC chainedProcedure()
{
    return windowChain.page != nullptr ? pageProcedure(windowChain.page) : nullptr;
}
