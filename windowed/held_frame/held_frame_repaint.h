#pragma once
// A paint of the window: the held frame shown again.

#include <windows.h>

// The held frame shown again at the window's current client size, as a swap
// into that client would show it, from the bitmap alone: no call of the
// runtime and no pace wait. Takes the surface's guard itself.
void showHeldFrame(HWND window);
