#pragma once
// The window procedure a chained window calls lives outside this DLL's
// image: a few bytes of code copied into pages of their own, made once per
// load of the DLL, with the links it serves beside them. While the DLL is
// loaded the code asks the DLL what to do with each message; the game's
// procedure is always called from the page, never from the image, so a
// game that unloads the DLL inside any message returns into code that is
// still there. Once the detach has marked the page, the code hands every
// message of a window it still serves straight on to the game's
// procedure, and never enters the image again.
//
// The code counts the messages inside the image (in the DLL's route or
// finish) and those anywhere in the page (the game's procedure called from
// it among them), so that the detach can wait for the image to be left
// and free the page once nothing is in it and no window still calls it.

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
using KeepLibraryCall = HMODULE(WINAPI*)(LPCSTR path);
using DropLibraryCall = BOOL(WINAPI*)(HMODULE module);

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
    ProcedurePage* page;
    std::uint32_t framesShownBefore;  // the DLL's own, for its finish
    // Not 0: once out of the image, and only while the DLL is still loaded,
    // the page takes a reference on the DLL (the page's keepLibrary with its
    // path) before it goes on with the message. A loader call inside the
    // image could wait for the loader lock that an unload on another thread
    // holds while it waits for the image to be left. Should that unload
    // have finished before the reference was had, what was loaded is a
    // fresh copy of the DLL, and the page gives it back (dropLibrary).
    std::uint32_t keepLoaded;
};
static_assert(offsetof(MessageRoute, answer) == 4 && offsetof(MessageRoute, procedure) == 8 &&
                  offsetof(MessageRoute, callProcedure) == 12 && offsetof(MessageRoute, undo) == 16 &&
                  offsetof(MessageRoute, undoContext) == 20 && offsetof(MessageRoute, undoSaved) == 24 &&
                  offsetof(MessageRoute, page) == 28 && offsetof(MessageRoute, keepLoaded) == 36 &&
                  sizeof(MessageRoute) == 40,
              "the page's code reads the route at these offsets");

using RouteCall = void(__stdcall*)(MessageRoute* route, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The live window's link first, then the window ours was last taken out
// of, then those left in front of a later subclass.
constexpr int kPageLinks = 10;

struct ProcedurePage {
    std::uint32_t dllLoaded;  // cleared by the detach, never set again
    RouteCall route;
    RouteCall finish;
    // Messages inside the DLL's route or finish: the page counts one in
    // before it looks at dllLoaded, so a detach that has cleared dllLoaded
    // and then finds none in knows none can come.
    volatile LONG inImage;
    // Messages anywhere in the page's code, the game's procedure called from
    // it included.
    volatile LONG inPage;
    // The system's own LoadLibraryA and FreeLibrary (the page calls them
    // outside the image), with ownPath, for the route's keepLoaded.
    KeepLibraryCall keepLibrary;
    DropLibraryCall dropLibrary;
    ProcedureLink links[kPageLinks];
    char ownPath[MAX_PATH];  // empty when it did not fit
};
static_assert(offsetof(ProcedurePage, route) == 4 && offsetof(ProcedurePage, finish) == 8 &&
                  offsetof(ProcedurePage, inImage) == 12 && offsetof(ProcedurePage, inPage) == 16 &&
                  offsetof(ProcedurePage, keepLibrary) == 20 && offsetof(ProcedurePage, dropLibrary) == 24 &&
                  offsetof(ProcedurePage, links) == 28 && offsetof(ProcedurePage, ownPath) == 28 + 16 * kPageLinks,
              "the page's code reads the page at these offsets");

// Makes a page whose code calls these two; null if the memory could not be had.
ProcedurePage* makeProcedurePage(RouteCall route, RouteCall finish);
// Whether a thread is inside the page's code, or inside the DLL through it.
bool messageInImage(const ProcedurePage* page);
bool messageInPage(const ProcedurePage* page);
// Gives the page's memory back: only once no window calls it and no message
// is in it.
void freeProcedurePage(ProcedurePage* page);
// The window procedure the page's code is.
WNDPROC pageProcedure(const ProcedurePage* page);
