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

// The game's procedure is the window's own again; the link is let go only
// after, kept as the former link, so that a message that found ours just
// before still reaches the game's.
void giveBackGameProcedure(const ProcedureLink& link)
{
    setProcedure(link, reinterpret_cast<LONG>(link.gameProcedure));
    LinkGuard guard;
    *linkAt(kFormerLink) = link;
    if (linkAt(kLiveLink)->window == link.window) {
        *linkAt(kLiveLink) = ProcedureLink{};
    }
}

// Whether this DLL should take a reference of its own, once: a window whose
// chain runs through ours keeps it loaded if it can. Decided here; taken by
// the caller outside the image's loader-free part where needed.
bool claimModuleKeep()
{
    WindowChain& chain = windowChain;
    LinkGuard guard;
    if (chain.moduleKept || chain.page->ownPath[0] == '\0') {
        return false;
    }
    chain.moduleKept = true;
    return true;
}

// From a Glide call (a close), never from inside a message.
void keepModuleLoaded()
{
    if (claimModuleKeep() && windowPlatform.loadLibraryA(windowChain.page->ownPath) == nullptr) {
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

// The page calls these outside the image, after an unload too, so they
// are the system DLLs' own addresses.
void bindPageCalls(ProcedurePage* page)
{
    bindProcedureCalls();
    bindRestoreDC();
    page->keepLibrary = windowPlatform.loadLibraryA;
    page->dropLibrary = windowPlatform.freeLibrary;
}

bool pageMade()
{
    WindowChain& chain = windowChain;
    if (chain.page != nullptr) {
        return true;
    }
    ProcedurePage* page = makeProcedurePage(windowMessageHandlers.route, windowMessageHandlers.finish);
    if (page == nullptr) {
        return false;
    }
    // A path cut short would name another file: none then, and no reference.
    DWORD length = windowPlatform.getModuleFileNameA(driverBinding.ownModule, page->ownPath, sizeof page->ownPath);
    if (length == 0 || length >= sizeof page->ownPath) {
        page->ownPath[0] = '\0';
    }
    chain.page = page;
    return true;
}

// Whether a window other than one ours was properly taken out of may still
// call the page.
bool pageInAnyChain(ProcedurePage* page)
{
    for (int index = kLiveLink; index < kPageLinks; ++index) {
        HWND window = page->links[index].window;
        if (index != kFormerLink && window != nullptr && windowPlatform.isWindow(window)) {
            return true;
        }
    }
    return false;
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

bool keepClaimedForChainInFront(const ProcedureLink& link)
{
    return !windowChain.moduleKept && procedureOf(link) != ourProcedureWord() && claimModuleKeep();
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
    bindPageCalls(chain.page);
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
    if (windowChain.page == nullptr) {
        return;
    }
    ProcedureLink link = readLink(kLiveLink);
    if (link.window == nullptr) {
        return;
    }
    if (!windowPlatform.isWindow(link.window)) {
        forgetLinkOf(kLiveLink, link.window);
        return;
    }
    if (procedureOf(link) == ourProcedureWord()) {
        giveBackGameProcedure(link);
        return;
    }
    // Room for it was made sure of at the chaining. Left in the chain, it
    // passes every message on, this DLL loaded or not.
    int room = strandedIndexOf(nullptr);
    if (room < 0) {
        giveBackGameProcedure(link);
        return;
    }
    {
        LinkGuard guard;
        *linkAt(room) = link;
        *linkAt(kLiveLink) = ProcedureLink{};
    }
    keepModuleLoaded();
}

bool unchainWindowProcedureForUnload()
{
    ProcedurePage* page = windowChain.page;
    if (page == nullptr) {
        return true;
    }
    ProcedureLink live = readLink(kLiveLink);
    if (live.window != nullptr && windowPlatform.isWindow(live.window) && procedureOf(live) == ourProcedureWord()) {
        giveBackGameProcedure(live);
    }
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
    return true;
}

void freeUnusedProcedurePage()
{
    ProcedurePage* page = windowChain.page;
    if (page == nullptr || messageInPage(page) || pageInAnyChain(page)) {
        return;
    }
    freeProcedurePage(page);
    windowChain.page = nullptr;
}

bool chainedProcedureFollowsDisplay(HWND window)
{
    return window != nullptr && stillServing(window) && windowChain.followsDisplay;
}

WNDPROC chainedProcedure()
{
    return windowChain.page != nullptr ? pageProcedure(windowChain.page) : nullptr;
}
