// Run by the render-thread tests as a process of its own, one case a run,
// since a fault it looks for may corrupt the heap or fault in our DLL: a
// game that opens Glide on its window's thread and then drives it from a
// render thread, held inside the runtime at the moment the window's thread
// paints, or unloading or closing while the window's thread is busy with
// its messages. Notes each check that failed in the file named by its first
// argument, and "all held" when none did; exit code 0 then.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "caught_exception.h"
#include "child_notes.h"
#include "entry_table.h"
#include "glide_under_test.h"
#include "import_redirect.h"
#include "rasterizer.h"
#include "test_window.h"

namespace {

constexpr DWORD kHang = 60000;
constexpr int kWidth = 320;
constexpr int kHeight = 240;

GlideUnderTest loaded{};

void check(bool held, const std::string& what)
{
    childCheck(held, what);
}

// The desktop depth our DLL's GetDeviceCaps reports, so a test can change
// it between two looks.
volatile int desktopBits = 32;
// 256 colours: our DLL then shows its picture through the halftone palette.
volatile bool desktopPalette = false;
using DeviceCapsCall = int(WINAPI*)(HDC, int);
DeviceCapsCall realDeviceCaps = nullptr;

int WINAPI scriptedDeviceCaps(HDC deviceContext, int index)
{
    switch (index) {
    case BITSPIXEL:
        return desktopPalette ? 8 : desktopBits;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return (realDeviceCaps(deviceContext, index) & ~RC_PALETTE) | (desktopPalette ? RC_PALETTE : 0);
    default:
        return realDeviceCaps(deviceContext, index);
    }
}

// A thread of the game's, stopped inside one runtime entry until let go.
struct HeldInside {
    HANDLE reached;
    HANDLE released;
};

HeldInside holdNextCallOf(int index)
{
    HeldInside held{CreateEventA(nullptr, TRUE, FALSE, nullptr), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    loaded.controls.holdInside(index, held.reached, held.released);
    return held;
}

void letGo(const HeldInside& held, HANDLE thread, const std::string& what)
{
    SetEvent(held.released);
    check(WaitForSingleObject(thread, kHang) == WAIT_OBJECT_0, what + ": the render thread never finished");
    CloseHandle(thread);
    CloseHandle(held.reached);
    CloseHandle(held.released);
}

HANDLE startRenderThread(LPTHREAD_START_ROUTINE run)
{
    return CreateThread(nullptr, 0, run, nullptr, 0, nullptr);
}

void fillBuffer(int buffer, std::uint16_t (*pixel)(int x, int y))
{
    std::uint16_t* pixels = loaded.controls.buffer(buffer);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            pixels[y * kWidth + x] = pixel(x, y);
        }
    }
}

std::uint16_t frameA(int x, int y)
{
    return static_cast<std::uint16_t>((x * 7 + y * 3) & 0xFFFF);
}

std::uint16_t frameB(int x, int y)
{
    return static_cast<std::uint16_t>(frameA(x, y) ^ 0x5A5A);
}

// Pixels of the board buffer the window does not show as 5:6:5 colours.
int wrongShown(HWND window, int buffer)
{
    std::vector<std::uint32_t> shown = readClientPixels(window, kWidth, kHeight);
    const std::uint16_t* pixels = loaded.controls.buffer(buffer);
    if (shown.size() != static_cast<std::size_t>(kWidth * kHeight) || pixels == nullptr) {
        return kWidth * kHeight;
    }
    int wrong = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        wrong += shows565(shown[i], pixels[i]) ? 0 : 1;
    }
    return wrong;
}

bool openIn(HWND window)
{
    return loaded.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                                kResolution640x480, 0, 2, 0, 2, 1) == 1;
}

// The board's screen the size of the window, opened windowed in it, and
// frame A swapped into it.
void openWithFrameA(HWND window, const std::string& what)
{
    loaded.controls.setScreenSize(kWidth, kHeight);
    check(openIn(window), what + ": the windowed open failed");
    fillBuffer(1, frameA);
    loaded.glide.bufferSwap(0);
}

DWORD WINAPI swapFrameB(LPVOID)
{
    fillBuffer(1, frameB);
    loaded.glide.bufferSwap(0);
    return 0;
}

// The render thread is held inside the swap's read of the back buffer while
// the window's thread paints a child window (which looks at the display at
// every present) and finds the desktop at another depth: the read's memory must
// stay where it is until the read is done.
void paintAcrossADepthChange(int bitsBefore, int bitsAfter, const std::string& what)
{
    desktopBits = bitsBefore;
    HWND parent = createTestWindow(100, 100, kWidth + 40, kHeight + 40);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, kWidth, kHeight, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    check(child != nullptr, what + ": no child window");
    openWithFrameA(child, what);

    HeldInside held = holdNextCallOf(EntryIndex::grLfbReadRegion);
    HANDLE renderer = startRenderThread(swapFrameB);
    check(WaitForSingleObject(held.reached, kHang) == WAIT_OBJECT_0, what + ": the swap never read");
    desktopBits = bitsAfter;
    // A window whose display changes the DLL cannot hear of has its depth
    // asked at most once a second: this paint must be one that asks it.
    Sleep(1100);
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    letGo(held, renderer, what);

    check(accessViolationsSeen() == 0, what + ": an access violation");
    check(HeapValidate(GetProcessHeap(), 0, nullptr) != FALSE, what + ": the heap is corrupt");
    check(loaded.controls.boundsViolations() == 0, what + ": the read was given memory that is gone");
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    check(wrongShown(child, 1) == 0, what + ": the window does not show the frame read");
    loaded.glide.winClose();
    DestroyWindow(parent);
}

GlideVertex cornerAt(float x, float y)
{
    GlideVertex vertex{};
    vertex.x = x;
    vertex.y = y;
    vertex.r = 255.0F;
    vertex.oow = 1.0F;
    return vertex;
}

HeldInside drawingHeld{};

DWORD WINAPI renderIntoTheFrontBuffer(LPVOID)
{
    loaded.glide.renderBuffer(0);
    loaded.glide.bufferClear(0x0000FF00u, 0, 0);
    GlideVertex a = cornerAt(0.0F, 0.0F);
    GlideVertex b = cornerAt(160.0F, 0.0F);
    GlideVertex c = cornerAt(0.0F, 240.0F);
    drawingHeld = holdNextCallOf(EntryIndex::grDrawTriangle);
    loaded.glide.drawTriangle(&a, &b, &c);
    // The render thread's next front-buffer call.
    std::uint16_t pixel = 0;
    loaded.glide.lfbReadRegion(0, 0, 0, 1, 1, 2, &pixel);
    return 0;
}

// The window's thread paints while the render thread, rendering into the
// front buffer, is inside the runtime: the paint must not enter the runtime
// too. What it could not take shows at the render thread's next call.
void paintWhileTheRenderThreadDrawsIntoTheFrontBuffer()
{
    const std::string what = "a paint while the render thread draws into the front buffer";
    desktopBits = 32;
    HWND window = createTestWindow(100, 100, kWidth, kHeight);
    openWithFrameA(window, what);

    HANDLE renderer = startRenderThread(renderIntoTheFrontBuffer);
    while (drawingHeld.reached == nullptr) {
        Sleep(1);
    }
    check(WaitForSingleObject(drawingHeld.reached, kHang) == WAIT_OBJECT_0, what + ": the triangle never came");
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    letGo(drawingHeld, renderer, what);

    check(loaded.controls.overlappingCalls() == 0, what + ": two threads were inside the runtime at once");
    check(wrongShown(window, 0) == 0, what + ": the window does not show what was rendered");
    loaded.glide.renderBuffer(1);
    loaded.glide.winClose();
    DestroyWindow(window);
}

// A loader thread of the game's, inside one entry that our DLL passes
// straight to the runtime, counting nothing: the window's thread, which
// opened, swapped and renders into the front buffer itself, is painted
// meanwhile. The paint must show the held frame and leave the runtime
// alone; what the window's thread rendered shows at its switch back.
volatile int loaderEntry = 0;
HeldInside loaderHeld{};

DWORD WINAPI loadInsideOnePassThroughEntry(LPVOID)
{
    if (loaderEntry == EntryIndex::grDrawTriangle) {
        GlideVertex a = cornerAt(200.0F, 0.0F);
        GlideVertex b = cornerAt(320.0F, 0.0F);
        GlideVertex c = cornerAt(320.0F, 240.0F);
        loaded.glide.drawTriangle(&a, &b, &c);
        return 0;
    }
    using DownloadCall = void(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, const void*);
    auto download = reinterpret_cast<DownloadCall>(reinterpret_cast<void*>(
        GetProcAddress(loaded.ours, kEntryList[EntryIndex::grTexDownloadMipMap].decoratedName)));
    const std::uint32_t textureInformation[8] = {};
    if (download != nullptr) {
        download(0, 0, 3, textureInformation);
    }
    return 0;
}

void paintWhileALoaderIsInsideAPassThroughEntry(int entry, const std::string& what)
{
    desktopBits = 32;
    HWND window = createTestWindow(100, 100, kWidth, kHeight);
    openWithFrameA(window, what);
    loaded.glide.renderBuffer(0);
    loaded.glide.bufferClear(0x0000FF00u, 0, 0);  // a loading screen, green

    loaderEntry = entry;
    loaderHeld = holdNextCallOf(entry);
    HANDLE loader = startRenderThread(loadInsideOnePassThroughEntry);
    check(WaitForSingleObject(loaderHeld.reached, kHang) == WAIT_OBJECT_0, what + ": the loader's call never came");
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    int overlapsAtThePaint = loaded.controls.overlappingCalls();
    letGo(loaderHeld, loader, what);

    check(overlapsAtThePaint == 0, what + ": the paint entered the runtime while the loader was inside it");
    check(loaded.controls.overlappingCalls() == 0, what + ": two threads were inside the runtime at once");
    check(wrongShown(window, 1) == 0, what + ": the paint did not show the frame held");
    loaded.glide.renderBuffer(1);
    check(wrongShown(window, 0) == 0, what + ": the switch back does not show what was rendered");
    loaded.glide.winClose();
    DestroyWindow(window);
}

// A window of the game's own class, whose procedure gives each message
// an answer of its own and counts what it heard.
constexpr UINT kNumbered = WM_APP + 1;
volatile LONG gameHeard = 0;

LRESULT CALLBACK gameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kNumbered) {
        InterlockedIncrement(&gameHeard);
        return static_cast<LRESULT>(wParam * 2 + 1);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND createGameWindow()
{
    static const TestWindowClass gameClass{"RenderThreadGame", 0, gameProcedure, BLACK_BRUSH};
    return createWindowOfClass(gameClass, 100, 100, kWidth, kHeight);
}

using WindowLongCall = LONG(WINAPI*)(HWND, int);
using SetWindowLongCall = LONG(WINAPI*)(HWND, int, LONG);
WindowLongCall realGetWindowLong = nullptr;
SetWindowLongCall realSetWindowLong = nullptr;

// The window's thread, held inside our DLL at its next look at the
// window's procedure, until the render thread has had time to unload it.
volatile DWORD holdThread = 0;
HANDLE heldInsideOurs = nullptr;
HANDLE unloading = nullptr;
HANDLE unloaded = nullptr;
volatile bool unloadedWhileInside = false;

LONG WINAPI heldGetWindowLong(HWND window, int index)
{
    if (index == GWL_WNDPROC && holdThread == GetCurrentThreadId()) {
        holdThread = 0;
        SetEvent(heldInsideOurs);
        WaitForSingleObject(unloading, kHang);
        unloadedWhileInside = WaitForSingleObject(unloaded, 500) == WAIT_OBJECT_0;
    }
    return realGetWindowLong(window, index);
}

DWORD WINAPI closeAndUnload(LPVOID)
{
    WaitForSingleObject(heldInsideOurs, kHang);
    loaded.glide.winClose();
    loaded.glide.glideShutdown();
    SetEvent(unloading);
    FreeLibrary(loaded.ours);
    SetEvent(unloaded);
    return 0;
}

// The render thread unloads our DLL while the window's thread is inside it
// for a paint: the unload must wait until that thread has left, and the
// thread, let go, must come back out through code that is still there.
void unloadWhileTheWindowsThreadIsInside()
{
    const std::string what = "an unload on the render thread while the window's thread is inside";
    HWND window = createGameWindow();
    openWithFrameA(window, what);
    realGetWindowLong = reinterpret_cast<WindowLongCall>(
        redirectImport(loaded.ours, "user32.dll", "GetWindowLongA", reinterpret_cast<void*>(&heldGetWindowLong)));
    check(realGetWindowLong != nullptr, what + ": our DLL does not import GetWindowLongA");
    heldInsideOurs = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    unloading = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    unloaded = CreateEventA(nullptr, TRUE, FALSE, nullptr);

    holdThread = GetCurrentThreadId();
    HANDLE renderer = startRenderThread(closeAndUnload);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    check(WaitForSingleObject(heldInsideOurs, 0) == WAIT_OBJECT_0, what + ": the paint never came through ours");
    check(WaitForSingleObject(renderer, kHang) == WAIT_OBJECT_0, what + ": the unload never finished");
    CloseHandle(renderer);
    loaded.ours = nullptr;

    check(!unloadedWhileInside, what + ": the unload finished while the window's thread was inside");
    check(accessViolationsSeen() == 0, what + ": an access violation");
    check(GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG>(&gameProcedure),
          what + ": the game's procedure is not the window's own again");
    check(SendMessageA(window, kNumbered, 20, 0) == 41, what + ": a message afterwards missed the game");
    DestroyWindow(window);
}

// Our DLL's procedure calls, made slow on the render thread, so a close
// there takes a while on either side of giving the game's procedure back.
volatile DWORD slowThread = 0;

LONG WINAPI slowSetWindowLong(HWND window, int index, LONG value)
{
    bool slow = index == GWL_WNDPROC && slowThread == GetCurrentThreadId();
    if (slow) {
        Sleep(100);
    }
    LONG previous = realSetWindowLong(window, index, value);
    if (slow) {
        Sleep(100);
    }
    return previous;
}

struct MessageStream {
    HWND window;
    HANDLE closed;
    volatile LONG sent;
    volatile LONG wrongAnswers;
};
MessageStream stream{};

// Sends numbered messages until a good many have gone after the close.
DWORD WINAPI sendNumberedMessages(LPVOID)
{
    LONG afterClose = 0;
    for (WPARAM number = 1; afterClose < 200; ++number) {
        LRESULT answer = SendMessageA(stream.window, kNumbered, number, 0);
        InterlockedIncrement(&stream.sent);
        if (answer != static_cast<LRESULT>(number * 2 + 1)) {
            InterlockedIncrement(&stream.wrongAnswers);
        }
        if (WaitForSingleObject(stream.closed, 0) == WAIT_OBJECT_0) {
            ++afterClose;
        }
    }
    return 0;
}

DWORD WINAPI closeSlowly(LPVOID)
{
    slowThread = GetCurrentThreadId();
    while (stream.sent < 50) {
        Sleep(1);
    }
    loaded.glide.winClose();
    SetEvent(stream.closed);
    return 0;
}

// The window's thread serves a stream of messages sent from a third thread
// while the render thread closes: every one reaches the game's procedure
// and comes back with its answer, before, during and after the close.
void closeWhileMessagesStreamIn()
{
    const std::string what = "a close on the render thread while messages stream in";
    HWND window = createGameWindow();
    openWithFrameA(window, what);
    realSetWindowLong = reinterpret_cast<SetWindowLongCall>(
        redirectImport(loaded.ours, "user32.dll", "SetWindowLongA", reinterpret_cast<void*>(&slowSetWindowLong)));
    check(realSetWindowLong != nullptr, what + ": our DLL does not import SetWindowLongA");

    stream = MessageStream{window, CreateEventA(nullptr, TRUE, FALSE, nullptr), 0, 0};
    gameHeard = 0;
    HANDLE sender = startRenderThread(sendNumberedMessages);
    HANDLE renderer = startRenderThread(closeSlowly);
    DWORD started = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &sender, FALSE, kHang, QS_ALLINPUT) != WAIT_OBJECT_0 &&
           GetTickCount() - started < kHang) {
        pumpMessages();
    }
    check(WaitForSingleObject(sender, 0) == WAIT_OBJECT_0, what + ": the messages never all came back");
    check(WaitForSingleObject(renderer, kHang) == WAIT_OBJECT_0, what + ": the close never finished");
    CloseHandle(sender);
    CloseHandle(renderer);
    CloseHandle(stream.closed);

    check(stream.sent > 250, what + ": too few messages sent to tell");
    check(stream.wrongAnswers == 0,
          what + ": " + std::to_string(stream.wrongAnswers) + " of " + std::to_string(stream.sent) +
              " messages came back without the game's answer");
    check(gameHeard == stream.sent, what + ": the game's procedure heard " + std::to_string(gameHeard) + " of " +
                                        std::to_string(stream.sent));
    check(GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG>(&gameProcedure),
          what + ": the game's procedure is not the window's own again");
    DestroyWindow(window);
}

// Our DLL's RealizePalette as Windows' own behaves once the system palette
// changes (another palette was realized since): WM_PALETTECHANGED sent to
// every top-level window, waiting up to 2 s for each thread, as Wine does.
// On the thread named, at its next realize; the picture it is asked to
// blit and the palettes it gives back are watched meanwhile.
using RealizeCall = UINT(WINAPI*)(HDC);
using BlitCall = BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, DWORD);
using DeleteCall = BOOL(WINAPI*)(HGDIOBJ);
RealizeCall realRealizePalette = nullptr;
BlitCall realBitBlt = nullptr;
DeleteCall realDeleteObject = nullptr;
volatile DWORD paletteChangeThread = 0;
HDC realizingInto = nullptr;
// Set by a case: run on the realizing thread before the message goes out.
void (*beforePaletteChange)() = nullptr;
volatile DWORD paletteChangeMilliseconds = 0;
volatile LONG blitsFromDeadDCs = 0;
volatile LONG selectedPaletteDeletions = 0;

// A message to a window of this thread, as Windows delivers it (Wine
// delivers it through a callback of its own that swallows any exception, as
// a 64-bit Windows does for a 32-bit program's callbacks from the kernel).
LRESULT callProcedureOf(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallWindowProcA(reinterpret_cast<WNDPROC>(GetWindowLongA(window, GWL_WNDPROC)), window, message, wParam,
                           lParam);
}

// Set by a case: the palette message goes straight to the realizing window's
// procedure, on this thread.
volatile bool paletteChangeCallsDirectly = false;

UINT WINAPI paletteChangingRealize(HDC deviceContext)
{
    UINT realized = realRealizePalette(deviceContext);
    if (paletteChangeThread != GetCurrentThreadId()) {
        return realized;
    }
    paletteChangeThread = 0;
    realizingInto = deviceContext;
    if (beforePaletteChange != nullptr) {
        beforePaletteChange();
    }
    DWORD started = GetTickCount();
    HWND realizing = WindowFromDC(deviceContext);
    if (paletteChangeCallsDirectly) {
        callProcedureOf(realizing, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(realizing), 0);
    } else {
        SendMessageTimeoutA(HWND_BROADCAST, WM_PALETTECHANGED, reinterpret_cast<WPARAM>(realizing), 0,
                            SMTO_ABORTIFHUNG, 2000, nullptr);
    }
    paletteChangeMilliseconds = GetTickCount() - started;
    realizingInto = nullptr;
    return realized;
}

BOOL WINAPI watchedBitBlt(HDC target, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                          DWORD operation)
{
    if (GetObjectType(source) != OBJ_MEMDC) {
        InterlockedIncrement(&blitsFromDeadDCs);
    }
    return realBitBlt(target, x, y, width, height, source, sourceX, sourceY, operation);
}

BOOL WINAPI watchedDeleteObject(HGDIOBJ object)
{
    HDC realizing = realizingInto;
    if (realizing != nullptr && GetObjectType(object) == OBJ_PAL && GetCurrentObject(realizing, OBJ_PAL) == object) {
        InterlockedIncrement(&selectedPaletteDeletions);
    }
    return realDeleteObject(object);
}

void watchPaletteChanges(const std::string& what)
{
    realRealizePalette = reinterpret_cast<RealizeCall>(redirectImport(
        loaded.ours, "gdi32.dll", "RealizePalette", reinterpret_cast<void*>(&paletteChangingRealize)));
    realBitBlt = reinterpret_cast<BlitCall>(
        redirectImport(loaded.ours, "gdi32.dll", "BitBlt", reinterpret_cast<void*>(&watchedBitBlt)));
    realDeleteObject = reinterpret_cast<DeleteCall>(
        redirectImport(loaded.ours, "gdi32.dll", "DeleteObject", reinterpret_cast<void*>(&watchedDeleteObject)));
    check(realRealizePalette != nullptr && realBitBlt != nullptr && realDeleteObject != nullptr,
          what + ": our DLL does not import RealizePalette, BitBlt and DeleteObject");
}

volatile LONG paletteChangesHeard = 0;
volatile bool closeAtPaletteChange = false;
volatile bool raiseAtPaletteChange = false;

LRESULT CALLBACK paletteGameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PALETTECHANGED) {
        InterlockedIncrement(&paletteChangesHeard);
        if (closeAtPaletteChange) {
            closeAtPaletteChange = false;
            loaded.glide.winClose();
        }
        if (raiseAtPaletteChange) {
            raiseAtPaletteChange = false;
            raiseGameException();
        }
        return 0;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND openPaletteGame(const std::string& what)
{
    static const TestWindowClass paletteGameClass{"RenderThreadPaletteGame", 0, paletteGameProcedure, BLACK_BRUSH};
    desktopPalette = true;
    HWND window = createWindowOfClass(paletteGameClass, 100, 100, kWidth, kHeight);
    openWithFrameA(window, what);
    watchPaletteChanges(what);
    return window;
}

HWND paletteGameWindow = nullptr;

// The window's thread is sent a paint and given the time to start it, so it
// paints while the render thread's palette message waits for it.
void paintOnTheWindowsThread()
{
    RedrawWindow(paletteGameWindow, nullptr, nullptr, RDW_INVALIDATE);
    Sleep(300);
}

DWORD WINAPI swapChangingThePalette(LPVOID)
{
    paletteChangeThread = GetCurrentThreadId();
    fillBuffer(1, frameB);
    loaded.glide.bufferSwap(0);
    return 0;
}

// A render thread's swap realizes our palette and Windows sends the palette
// message to the game's window while the window's thread paints: the
// window's thread must be free to take it, and the swap not wait out the
// broadcast's time-out.
void swapWhileTheWindowsThreadPaintsOnAPaletteDisplay()
{
    const std::string what = "a palette message from the render thread's swap during a paint";
    paletteGameWindow = openPaletteGame(what);
    beforePaletteChange = paintOnTheWindowsThread;
    paletteChangesHeard = 0;
    HANDLE renderer = startRenderThread(swapChangingThePalette);
    DWORD started = GetTickCount();
    while (MsgWaitForMultipleObjects(1, &renderer, FALSE, kHang, QS_ALLINPUT) != WAIT_OBJECT_0 &&
           GetTickCount() - started < kHang) {
        pumpMessages();
    }
    check(WaitForSingleObject(renderer, 0) == WAIT_OBJECT_0, what + ": the swap never returned");
    CloseHandle(renderer);
    beforePaletteChange = nullptr;

    check(paletteChangesHeard == 1, what + ": the game heard " + std::to_string(paletteChangesHeard) +
                                        " palette messages, not 1");
    check(paletteChangeMilliseconds < 1000, what + ": the palette message waited " +
                                                std::to_string(paletteChangeMilliseconds) +
                                                " ms for the window's thread");
    check(accessViolationsSeen() == 0, what + ": an access violation");
    check(blitsFromDeadDCs == 0, what + ": a blit from a DC that is gone");
    RedrawWindow(paletteGameWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    loaded.glide.winClose();
    DestroyWindow(paletteGameWindow);
}

// The game's palette message, which Windows sends inside our present on the
// game's own thread, closes Glide: the present goes on with nothing it no
// longer holds, and the close does all a close does.
void closeInThePaletteMessageOfAPresent()
{
    const std::string what = "a close inside the palette message of a swap's present";
    HWND window = openPaletteGame(what);
    paletteChangesHeard = 0;
    closeAtPaletteChange = true;
    paletteChangeThread = GetCurrentThreadId();
    fillBuffer(1, frameB);
    loaded.glide.bufferSwap(0);

    check(paletteChangesHeard == 1, what + ": the game heard no palette message");
    check(!closeAtPaletteChange, what + ": the game's handler never closed");
    check(accessViolationsSeen() == 0, what + ": an access violation");
    check(HeapValidate(GetProcessHeap(), 0, nullptr) != FALSE, what + ": the heap is corrupt");
    check(blitsFromDeadDCs == 0, what + ": a blit from a DC that is gone");
    check(selectedPaletteDeletions == 0, what + ": our palette deleted while the window's DC had it selected");
    check(GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG>(&paletteGameProcedure),
          what + ": the game's procedure is not the window's own again");
    // Closed: a swap now goes straight to the runtime, drawing nothing of ours.
    loaded.glide.bufferSwap(0);
    check(blitsFromDeadDCs == 0, what + ": a swap after the close blitted");
    DestroyWindow(window);
}

// The bitmaps our DLL makes, so that an unload can be seen giving them back.
using DibSectionCall = HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, UINT, void**, HANDLE, DWORD);
DibSectionCall realCreateDIBSection = nullptr;
std::vector<HBITMAP> bitmapsMade;

HBITMAP WINAPI recordedCreateDIBSection(HDC deviceContext, const BITMAPINFO* info, UINT usage, void** bits,
                                        HANDLE section, DWORD offset)
{
    HBITMAP bitmap = realCreateDIBSection(deviceContext, info, usage, bits, section, offset);
    if (bitmap != nullptr) {
        bitmapsMade.push_back(bitmap);
    }
    return bitmap;
}

// The game's palette message, sent inside the present of a paint of ours on
// the window's thread, raises an exception that the game catches around its
// dispatch: the paint is left, and the unload that follows neither waits
// for it nor leaves anything behind.
void exceptionInThePaletteMessageOfAPaint()
{
    const std::string what = "an exception the game catches, raised in its palette message inside a paint";
    realCreateDIBSection = reinterpret_cast<DibSectionCall>(redirectImport(
        loaded.ours, "gdi32.dll", "CreateDIBSection", reinterpret_cast<void*>(&recordedCreateDIBSection)));
    check(realCreateDIBSection != nullptr, what + ": our DLL does not import CreateDIBSection");
    HWND window = openPaletteGame(what);
    raiseAtPaletteChange = true;
    paletteChangeCallsDirectly = true;
    paletteChangeThread = GetCurrentThreadId();
    InvalidateRect(window, nullptr, TRUE);

    bool caught = callCatchingGameException(
        [](void* painted) { callProcedureOf(static_cast<HWND>(painted), WM_PAINT, 0, 0); }, window);
    paletteChangeCallsDirectly = false;

    check(caught && !raiseAtPaletteChange, what + ": the game's handler never caught it");
    check(accessViolationsSeen() == 0, what + ": an access violation");
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    check(SendMessageA(window, WM_APP, 0, 0) == 0, what + ": the game's answer did not come back");
    check(!bitmapsMade.empty(), what + ": no bitmap was made");
    char path[MAX_PATH];
    GetModuleFileNameA(loaded.ours, path, sizeof path);
    unloadGlideUnderTest(&loaded);
    check(GetModuleHandleA(path) == nullptr, what + ": our DLL stayed loaded");
    int live = 0;
    for (HBITMAP bitmap : bitmapsMade) {
        live += GetObjectType(bitmap) != 0 ? 1 : 0;
    }
    check(live == 0, what + ": the unload took the paint to be still inside and left the picture");
    check(accessViolationsSeen() == 0, what + ": an access violation at the unload");
    check(HeapValidate(GetProcessHeap(), 0, nullptr) != FALSE, what + ": the heap is corrupt");
    check(GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG>(&paletteGameProcedure),
          what + ": the game's procedure is not the window's own again");
    DestroyWindow(window);
}

void run(const std::string& caseName)
{
    countAccessViolations();
    std::string failure = loadGlideUnderTest(&loaded);
    if (!failure.empty()) {
        check(false, failure);
        return;
    }
    realDeviceCaps = reinterpret_cast<DeviceCapsCall>(
        redirectImport(loaded.ours, "gdi32.dll", "GetDeviceCaps", reinterpret_cast<void*>(&scriptedDeviceCaps)));
    check(realDeviceCaps != nullptr, "our DLL does not import GetDeviceCaps");
    if (caseName == "truecolour-to-16") {
        paintAcrossADepthChange(32, 16, "a paint from truecolour to 16 bits under the read");
    } else if (caseName == "16-to-truecolour") {
        paintAcrossADepthChange(16, 32, "a paint from 16 bits to truecolour under the read");
    } else if (caseName == "front-rendering-paint") {
        paintWhileTheRenderThreadDrawsIntoTheFrontBuffer();
    } else if (caseName == "loader-drawing-paint") {
        paintWhileALoaderIsInsideAPassThroughEntry(EntryIndex::grDrawTriangle,
                                                   "a paint while a loader thread draws a triangle");
    } else if (caseName == "loader-texture-paint") {
        paintWhileALoaderIsInsideAPassThroughEntry(EntryIndex::grTexDownloadMipMap,
                                                   "a paint while a loader thread downloads a texture");
    } else if (caseName == "unload-while-inside") {
        unloadWhileTheWindowsThreadIsInside();
    } else if (caseName == "close-while-messages-stream") {
        closeWhileMessagesStreamIn();
    } else if (caseName == "palette-change-during-paint") {
        swapWhileTheWindowsThreadPaintsOnAPaletteDisplay();
    } else if (caseName == "close-in-palette-change") {
        closeInThePaletteMessageOfAPresent();
    } else if (caseName == "exception-in-palette-change") {
        exceptionInThePaletteMessageOfAPaint();
    } else {
        check(false, "no case " + caseName);
    }
    unloadGlideUnderTest(&loaded);
}

}  // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 3) {
        return 2;
    }
    run(arguments[2]);
    return finishChild(arguments[1]);
}
