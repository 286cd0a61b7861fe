// Run by the render-thread tests as a process of its own, one case a run,
// since a fault it looks for may corrupt the heap or fault in our DLL: a
// game that opens Glide on its window's thread and then drives it from a
// render thread, held inside the runtime at the moment the window's thread
// paints. Notes each check that failed in the file named by its first
// argument, and "all held" when none did; exit code 0 then.

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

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
volatile LONG accessViolations = 0;

void check(bool held, const std::string& what)
{
    childCheck(held, what);
}

LONG CALLBACK countAccessViolations(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        InterlockedIncrement(&accessViolations);
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

// The desktop depth our DLL's GetDeviceCaps reports, so a test can change
// it between two looks.
volatile int desktopBits = 32;
using DeviceCapsCall = int(WINAPI*)(HDC, int);
DeviceCapsCall realDeviceCaps = nullptr;

int WINAPI scriptedDeviceCaps(HDC deviceContext, int index)
{
    switch (index) {
    case BITSPIXEL:
        return desktopBits;
    case PLANES:
        return 1;
    case RASTERCAPS:
        return realDeviceCaps(deviceContext, index) & ~RC_PALETTE;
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

DWORD WINAPI swapFrameB(LPVOID)
{
    fillBuffer(1, frameB);
    loaded.glide.bufferSwap(0);
    return 0;
}

// The render thread is held inside the swap's read of the back buffer while
// the window's thread paints a child window (asked its depth at every
// present) and finds the desktop at another depth: the read's memory must
// stay where it is until the read is done.
void paintAcrossADepthChange(int bitsBefore, int bitsAfter, const std::string& what)
{
    desktopBits = bitsBefore;
    HWND parent = createTestWindow(100, 100, kWidth + 40, kHeight + 40);
    HWND child = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 10, 10, kWidth, kHeight, parent, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    check(child != nullptr, what + ": no child window");
    loaded.controls.setScreenSize(kWidth, kHeight);
    check(openIn(child), what + ": the windowed open failed");
    fillBuffer(1, frameA);
    loaded.glide.bufferSwap(0);

    HeldInside held = holdNextCallOf(EntryIndex::grLfbReadRegion);
    HANDLE renderer = startRenderThread(swapFrameB);
    check(WaitForSingleObject(held.reached, kHang) == WAIT_OBJECT_0, what + ": the swap never read");
    desktopBits = bitsAfter;
    RedrawWindow(child, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    letGo(held, renderer, what);

    check(accessViolations == 0, what + ": an access violation");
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
    loaded.controls.setScreenSize(kWidth, kHeight);
    check(openIn(window), what + ": the windowed open failed");
    fillBuffer(1, frameA);
    loaded.glide.bufferSwap(0);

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

void run(const std::string& caseName)
{
    AddVectoredExceptionHandler(1, countAccessViolations);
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
