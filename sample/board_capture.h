// Reads back the stand-in runtime's picture of the board's own monitor, so a
// full-screen run can be checked like a windowed one.
#pragma once

// Saves the client area of the board's output window as a 24-bit BMP file.
// False with the reason in `failure` when the window is not there or not
// shown (a real board, or a board whose output is switched off) or the file
// cannot be written.
bool saveBoardOutput(const char* path, const char*& failure);
