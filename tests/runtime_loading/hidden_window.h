#pragma once
// A window that is not the board's screen at the origin, so an open in it is
// a windowed one. Never shown: nothing is drawn into it, and Wine does not
// wait for its unmapping.

#include <windows.h>

HWND createHiddenWindow();
