#include "board_capture.h"

#include <windows.h>

#include "../standin/board_output_window.h"
#include "window_capture.h"

bool saveBoardOutput(const char* path, const char*& failure) {
    // The stand-in runs inside this process and made the window on this
    // thread, so it is found by title and read like the sample's own window.
    HWND board = FindWindowA(nullptr, kBoardOutputWindowTitle);
    if (board == nullptr) {
        failure = "no board output window";
        return false;
    }
    if (!IsWindowVisible(board)) {
        failure = "the board output window is hidden";
        return false;
    }
    if (!saveClientArea(board, path)) {
        failure = "cannot read it or write the file";
        return false;
    }
    failure = nullptr;
    return true;
}
