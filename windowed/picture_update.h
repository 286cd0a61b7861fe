#pragma once
// Board pixels into the frame the window holds, and the picture shown: the
// one way pixels reach the window, whether a swap's back buffer or what the
// game drew into the front buffer.

#include <windows.h>

#include <cstdint>

// An area of one board buffer, in the board's own coordinates.
struct BoardArea {
    std::uint32_t buffer;
    std::int32_t x;
    std::int32_t y;
    std::int32_t width;
    std::int32_t height;
};

// The client area a frame can be shown in now: false when the window is
// minimised (or squeezed to nothing) or gone.
bool showableClient(HWND window, RECT* client);

// Reads the part of the area that lies in the frame into the held frame and
// converts its rows for the picture; then, given a client to show it in,
// shows the whole picture there. Either way the window holds a frame from
// now on. A read the runtime reports failed converts nothing, so the
// previous picture shows again; false then.
bool takeBoardArea(const BoardArea& area, const RECT* client);

// The same read into the held frame alone, for a window that can show
// nothing now: the picture is made from it before it is next shown.
bool takeBoardAreaUnshown(const BoardArea& area);

// Makes the picture from the held frame where a read left it behind.
void catchUpPicture();
