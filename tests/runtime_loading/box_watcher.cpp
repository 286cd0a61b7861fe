#include "box_watcher.h"

#include <gtest/gtest.h>

#include "runtime_placement.h"
#include "unmanaged_windows.h"

namespace {

// Every box these tests raise is dismissed again; before the first one is
// made, Wine is told not to wait for a window manager at each.
struct UnmanagedBoxes : ::testing::Environment {
    void SetUp() override { leaveWindowsUnmanaged(); }
};

// Registered during static initialisation, so it is in place before the tests run. gtest takes
// ownership of the object.
const ::testing::Environment* const kUnmanagedBoxes = ::testing::AddGlobalTestEnvironment(new UnmanagedBoxes);

// A message box's icon is a Static control too, but without text, hence the length check.
// Returning FALSE ends the enumeration at the first match.
BOOL CALLBACK findStaticText(HWND child, LPARAM found)
{
    char className[32];
    char text[512];
    GetClassNameA(child, className, sizeof className);
    int length = GetWindowTextA(child, text, sizeof text);
    if (lstrcmpiA(className, "Static") == 0 && length > 0) {
        *reinterpret_cast<std::string*>(found) = std::string(text, length);
        return FALSE;
    }
    return TRUE;
}

void watch(BoxWatcher* watcher)
{
    watcher->running = true;
    while (!watcher->stopRequested) {
        HWND box = FindWindowA("#32770", watcher->caption.c_str());
        if (box == nullptr) {
            Sleep(10);
            continue;
        }
        ObservedBox observed;
        EnumChildWindows(box, findStaticText, reinterpret_cast<LPARAM>(&observed.text));
        observed.hasOwner = GetWindow(box, GW_OWNER) != nullptr;
        observed.standinStateWhileShown = standinState();
        if (watcher->boxCount++ == 0) {
            watcher->firstBox = observed;
        }
        // Posted, not sent, so this thread does not wait for the box's own thread to handle it.
        PostMessageA(box, WM_COMMAND, IDOK, 0);
        // Waits for the box to go, or the next round would count the same one again.
        while (IsWindow(box) && !watcher->stopRequested) {
            Sleep(10);
        }
    }
}

}  // namespace

void startWatching(BoxWatcher& watcher, const char* caption)
{
    watcher.caption = caption;
    watcher.boxCount = 0;
    watcher.firstBox = ObservedBox{};
    watcher.stopRequested = false;
    watcher.running = false;
    watcher.thread = std::thread(watch, &watcher);
    while (!watcher.running) {
        Sleep(1);
    }
}

void stopWatching(BoxWatcher& watcher)
{
    // Both loops in watch test this flag, so the join ends even while a box is still up.
    watcher.stopRequested = true;
    watcher.thread.join();
}
