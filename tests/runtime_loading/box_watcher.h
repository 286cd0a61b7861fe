#pragma once
// Watches from a second thread for the message boxes the library raises
// inside its DllMain, reads them and dismisses them with OK, so a load that
// shows a box can be tested and a test never hangs on one.
//
// The main thread holds the loader lock while such a box is up: the watcher
// must be running before the load starts (a thread that starts later waits
// for that lock), and it never calls anything that takes the lock.

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>

struct ObservedBox {
    std::string text;
    bool hasOwner;
    std::string standinStateWhileShown;
};

struct BoxWatcher {
    std::string caption;
    std::atomic<bool> running{false};
    std::atomic<bool> stopRequested{false};
    int boxCount = 0;
    ObservedBox firstBox{};
    std::thread thread;
};

// Returns once the watcher thread is running.
void startWatching(BoxWatcher& watcher, const char* caption);
void stopWatching(BoxWatcher& watcher);
