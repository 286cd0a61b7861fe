// Run by the stranded-procedure test as a process of its own, since what it
// checks keeps our DLL loaded for the rest of the process: a game that
// subclasses its window after a windowed open, then closes the screen and
// unloads our DLL. Notes each check that failed in the file named by its
// argument, and "all held" when none did; exit code 0 then.

#include <windows.h>

#include <string>

#include "child_notes.h"
#include "game_window.h"
#include "glide_under_test.h"
#include "test_window.h"

namespace {

int laterHeard = 0;
LONG laterPrevious = 0;

void check(bool held, const std::string& what)
{
    childCheck(held, what);
}

LRESULT CALLBACK laterProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message >= WM_APP) {
        ++laterHeard;
    }
    return CallWindowProcA(reinterpret_cast<WNDPROC>(laterPrevious), window, message, wParam, lParam);
}

void run()
{
    GlideUnderTest loaded{};
    std::string failure = loadGlideUnderTest(&loaded);
    if (!failure.empty()) {
        check(false, failure.c_str());
        return;
    }
    char path[MAX_PATH];
    GetModuleFileNameA(loaded.ours, path, sizeof path);
    HWND window = createGameWindow(100, 100, 320, 240);
    check(window != nullptr, "no window");
    check(loaded.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)), 7, 0, 2, 0, 2,
                               1) == 1,
          "the windowed open failed");
    loaded.glide.bufferSwap(0);

    laterPrevious = SetWindowLongA(window, GWL_WNDPROC, reinterpret_cast<LONG>(&laterProcedure));
    check(laterPrevious != reinterpret_cast<LONG>(&gameWindowProcedure), "ours was not chained at the open");
    SendMessageA(window, WM_APP + 1, 1, 0);
    loaded.glide.winClose();
    check(GetWindowLongA(window, GWL_WNDPROC) == reinterpret_cast<LONG>(&laterProcedure),
          "the close cut the game's later subclass out");
    unloadGlideUnderTest(&loaded);
    check(GetModuleHandleA(path) != nullptr, "our DLL was unloaded with a window chained through it");

    // The window goes on working, through both procedures.
    gameWindowLog.heard.clear();
    laterHeard = 0;
    for (int message = 0; message < 5; ++message) {
        check(SendMessageA(window, WM_APP + 2, 9, 0) == gameAnswerTo(WM_APP + 2, 9), "a wrong answer");
    }
    redrawNow(window);
    pumpMessages();
    check(gameWindowLog.heard.size() == 5, "the game did not hear every message once");
    check(laterHeard == 5, "the later subclass did not hear every message once");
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
