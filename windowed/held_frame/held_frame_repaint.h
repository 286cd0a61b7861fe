#pragma once
// A paint of the window: the held frame shown again.

#include <windows.h>

// The held frame shown again at the window's current client size, as a swap
// into that client would show it, from the bitmap alone: no read from the
// board and no pace wait, unless the game left its rendering in the front
// buffer and the paint came on the game's Glide thread between its calls
// (game_thread.h). Takes the surface's guard itself.
void showHeldFrame(HWND window);
