// The sample's own resizable window, and the messages a Win32 Glide
// application forwards to the board with grSstControl.
#pragma once

#include <windows.h>

#include "glide_api.h"

struct AppWindow {
    HWND handle;
    const GlideApi* glide;
    bool glideOpen;  // grSstControl only once the screen is open
    bool closeRequested;
};

// Creates and shows the window with the given client size. The AppWindow
// must stay where it is while the window exists.
bool createAppWindow(AppWindow& window, const GlideApi& glide, int clientWidth, int clientHeight);

// Handles queued messages; false once the user has asked to close.
bool pumpMessages(AppWindow& window);

void destroyAppWindow(AppWindow& window);
