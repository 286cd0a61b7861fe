#pragma once
// The window procedure a chained window calls lives outside this DLL's
// image: a few bytes of code copied into a page of their own, with the
// links it serves beside them. There is one such page in a process, made
// by the first load of the DLL that chains a window and never given back:
// a thread may have taken its address (inside DispatchMessage, SendMessage
// or a CallWindowProc with an address saved) and not yet run its first
// instruction, and no count can see that thread. A later load finds the
// page again (process_page_registry.h) and serves its messages from then on.
//
// While a load of the DLL is there the code asks it what to do with each
// message; the game's procedure is always called from the page, never from
// the image, so a game that unloads the DLL inside any message returns into
// code that is still there. Once the detach has marked the page, the code
// hands every message of a window it still serves straight on to the game's
// procedure, and never enters the image again. Each route carries the load
// it began under: a message begun under one load never enters another's
// code on its way back.
//
// The code counts the messages inside the image (in the DLL's route or
// finish) so that the detach can wait for the image to be left. A frame of
// the system's structured exception handling around its calls into the
// image takes a message's count back out when an exception passes through
// on its way to a handler of the game's.

#include <windows.h>

#include <cstddef>
#include <cstdint>

using CallWindowProcCall = LRESULT(WINAPI*)(WNDPROC procedure, HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);

// Read by the page's code at these offsets (procedure_page.cpp).
struct ProcedureLink {
    HWND window;  // null: no link
    WNDPROC gameProcedure;
    // USER32's own CallWindowProcA or W, never an import thunk of this image,
    // since the page may call it after the image is gone.
    CallWindowProcCall callProcedure;
    std::uint32_t unicode;  // the procedure is set, read and called in the W forms
};
static_assert(sizeof(ProcedureLink) == 16 && offsetof(ProcedureLink, gameProcedure) == 4 &&
                  offsetof(ProcedureLink, callProcedure) == 8,
              "the page's code reads a link at these offsets");

// What becomes of one message, decided by the DLL. Lives on the stack, in
// the page code's frame, for the whole message.
enum MessageRouteKind : std::uint32_t {
    kMessageAnswered = 0,  // the answer is returned, the game's procedure not called
    kMessageHandedOn = 1,  // jumped on into the game's procedure: nothing of ours stays on the stack
    kMessageFinished = 2,  // the page calls the game's procedure, then the DLL's finish if still loaded
};

using UndoCall = BOOL(WINAPI*)(HDC deviceContext, int saved);

struct ProcedurePage;

struct MessageRoute {
    std::uint32_t kind;
    LRESULT answer;
    WNDPROC procedure;
    CallWindowProcCall callProcedure;
    // Called by the page after the game's procedure, loaded or not, when not
    // null: what ours did to the game's arguments is undone even when the
    // DLL went away meanwhile. A system DLL's own address.
    UndoCall undo;
    HDC undoContext;
    int undoSaved;
    // The page's own, set before the route is called.
    ProcedurePage* page;
    std::uint32_t framesShownBefore;  // the DLL's own, for its finish
    std::uint32_t generation;         // the page's: the load this message began under
    std::uint32_t countedInImage;     // the page's: the message holds a count of inImage
};
static_assert(offsetof(MessageRoute, answer) == 4 && offsetof(MessageRoute, procedure) == 8 &&
                  offsetof(MessageRoute, callProcedure) == 12 && offsetof(MessageRoute, undo) == 16 &&
                  offsetof(MessageRoute, undoContext) == 20 && offsetof(MessageRoute, undoSaved) == 24 &&
                  offsetof(MessageRoute, page) == 28 && offsetof(MessageRoute, generation) == 36 &&
                  offsetof(MessageRoute, countedInImage) == 40 && sizeof(MessageRoute) == 44,
              "the page's code reads the route at these offsets");

using RouteCall = void(__stdcall*)(MessageRoute* route, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The live window's link first, then the window ours was last taken out
// of, then those left in front of a later subclass.
constexpr int kPageLinks = 10;
constexpr int kPageSignatureWords = 4;

struct ProcedurePage {
    std::uint32_t dllLoaded;  // set by a load that serves the page, cleared by its detach
    RouteCall route;
    RouteCall finish;
    // Messages inside the DLL's route or finish: the page counts one in
    // before it looks at dllLoaded, so a detach that has cleared dllLoaded
    // and then finds none in knows none can come.
    volatile LONG inImage;
    // Raised by each load that takes the page up, before it sets dllLoaded.
    std::uint32_t generation;
    // Not 0 while a load serves the page: a second copy of the DLL loaded
    // beside it (from another path) makes a page of its own.
    volatile std::uint32_t taken;
    // The exception handler of the frame around the route and the finish:
    // the image's own, set by the load that serves the page.
    void* unwindHandler;
    ProcedurePage* self;
    std::uint32_t signature[kPageSignatureWords];
    ProcedureLink links[kPageLinks];
};
static_assert(offsetof(ProcedurePage, route) == 4 && offsetof(ProcedurePage, finish) == 8 &&
                  offsetof(ProcedurePage, inImage) == 12 && offsetof(ProcedurePage, generation) == 16 &&
                  offsetof(ProcedurePage, unwindHandler) == 24 && offsetof(ProcedurePage, links) == 48,
              "the page's code reads the page at these offsets");

// The page this process's earlier loads made, if `recorded` is one: its
// memory, signature and code are checked before anything of it is read
// as a page. Null otherwise.
ProcedurePage* trustedProcedurePage(void* recorded);
// Makes a page with no link and no load serving it; null if the memory
// could not be had.
ProcedurePage* makeProcedurePage();
// A load takes the page up (false: another load of the DLL serves it) and
// gives it up at its detach, once no message is inside its image.
bool takeProcedurePage(ProcedurePage* page, RouteCall route, RouteCall finish);
void giveUpProcedurePage(ProcedurePage* page);
// Whether a thread is inside the DLL through the page.
bool messageInImage(const ProcedurePage* page);
// The window procedure the page's code is.
WNDPROC pageProcedure(const ProcedurePage* page);
