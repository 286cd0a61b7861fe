// Reads back what is on screen in a window's client area.
#pragma once

#include <windows.h>

// Saves the client area as a 24-bit BMP file.
bool saveClientArea(HWND window, const char* path);
