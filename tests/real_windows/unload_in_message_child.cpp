// Run by the unload-inside-a-message test as a process of its own, since a
// fault it looks for may leave the process unfit to go on: a game that
// restarts its renderer from one of its own window messages, closing Glide
// (or not) and unloading our DLL inside it, for each message our procedure
// has work after and one it hands straight on. Notes each check that failed
// in the file named by its argument, and "all held" when none did; exit
// code 0 then.

#include <windows.h>

#include <string>

#include "child_notes.h"
#include "glide_under_test.h"
#include "test_window.h"

namespace {

GlideUnderTest loaded{};
// The message inside which the game unloads our DLL, and whether it closes
// the screen and shuts Glide down first.
UINT unloadAt = 0;
bool closeFirst = false;
bool unloadedInside = false;

void check(bool held, const std::string& what)
{
    childCheck(held, what);
}

LRESULT gameAnswer(UINT message)
{
    return static_cast<LRESULT>(0x5B000000u + message);
}

LRESULT CALLBACK restartingGameProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_PAINT) {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
    }
    if (message == unloadAt && loaded.ours != nullptr) {
        if (closeFirst) {
            loaded.glide.winClose();
            loaded.glide.glideShutdown();
        }
        unloadGlideUnderTest(&loaded);
        loaded.ours = nullptr;
        unloadedInside = true;
        return gameAnswer(message);
    }
    if (message == WM_PAINT) {
        return 0;
    }
    if (message >= WM_APP) {
        return gameAnswer(message);
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

struct UnloadCase {
    const char* what;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

void runCase(const UnloadCase& sample, bool closing, HWND window)
{
    std::string named = std::string(sample.what) + (closing ? ", closed first: " : ", still windowed: ");
    std::string failure = loadGlideUnderTest(&loaded);
    if (!failure.empty()) {
        check(false, named + failure);
        return;
    }
    char path[MAX_PATH];
    GetModuleFileNameA(loaded.ours, path, sizeof path);
    check(loaded.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                               kResolution640x480, 0, 2, 0, 2, 1) == 1,
          named + "the windowed open failed");
    // A frame held, so each of the four has its work to do after the game's.
    loaded.glide.bufferSwap(0);
    const LONG gameProcedure = reinterpret_cast<LONG>(&restartingGameProcedure);
    check(GetWindowLongA(window, GWL_WNDPROC) != gameProcedure, named + "ours was not chained at the open");

    unloadAt = sample.message;
    closeFirst = closing;
    unloadedInside = false;
    long violationsBefore = accessViolationsSeen();
    WPARAM wParam = sample.wParam;
    HDC eraseContext = nullptr;
    if (sample.message == WM_ERASEBKGND) {
        eraseContext = GetDC(window);
        wParam = reinterpret_cast<WPARAM>(eraseContext);
    }

    LRESULT answered = SendMessageA(window, sample.message, wParam, sample.lParam);

    if (eraseContext != nullptr) {
        ReleaseDC(window, eraseContext);
    }
    check(unloadedInside, named + "the game did not get to unload");
    check(answered == gameAnswer(sample.message), named + "the game's answer did not come back");
    check(accessViolationsSeen() == violationsBefore, named + "an access violation");
    check(GetModuleHandleA(path) == nullptr, named + "our DLL is still loaded");
    check(GetWindowLongA(window, GWL_WNDPROC) == gameProcedure, named + "the window's procedure is not the game's");
    unloadAt = 0;
    check(SendMessageA(window, WM_APP + 9, 0, 0) == gameAnswer(WM_APP + 9), named + "a later message went astray");
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    pumpMessages();
    check(accessViolationsSeen() == violationsBefore, named + "an access violation after the unload");
    if (loaded.ours != nullptr) {
        unloadGlideUnderTest(&loaded);
        loaded.ours = nullptr;
    }
}

void run()
{
    countAccessViolations();
    static const TestWindowClass kRestartingGame = {"RestartingGlideGame", 0, restartingGameProcedure, WHITE_BRUSH};
    HWND window = createWindowOfClass(kRestartingGame, 100, 100, 320, 240);
    check(window != nullptr, "no window");
    const UnloadCase cases[] = {
        {"WM_PAINT", WM_PAINT, 0, 0},
        {"WM_ERASEBKGND", WM_ERASEBKGND, 0, 0},
        {"WM_SIZE", WM_SIZE, SIZE_RESTORED, MAKELPARAM(320, 240)},
        {"WM_DISPLAYCHANGE", WM_DISPLAYCHANGE, 32, MAKELPARAM(1280, 1024)},
        {"a message handed straight on", WM_APP + 4, 3, 0},
    };
    for (const UnloadCase& sample : cases) {
        for (bool closing : {true, false}) {
            runCase(sample, closing, window);
        }
    }
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
}

}  // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 2) {
        return 2;
    }
    run();
    return finishChild(arguments[1]);
}
