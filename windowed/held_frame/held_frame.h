#pragma once
// The frame the window holds, and the work every entry shares on it: the
// part of the board's screen it covers, board pixels taken into it, the
// picture made from it and shown, and a display change followed. The one
// way pixels reach the window, whether a swap's back buffer or what the
// game drew into the front buffer.

#include <windows.h>

#include <algorithm>
#include <cstdint>

#include "window_state.h"

// The part of the frame that lies inside both the board's screen and the
// surface's bitmap: rows sourceY.. of the back buffer go to bitmap rows
// destinationRow.., width x height pixels. Empty when width or height is 0.
struct ReadRegion {
    std::int32_t sourceY;
    std::int32_t destinationRow;
    std::int32_t width;
    std::int32_t height;
};

ReadRegion clampedReadRegion(const WindowState& state);

// The part of a board area that the frame covers (board columns 0.. and the
// rows from the region's sourceY), in board coordinates, right and bottom
// exclusive.
struct FrameOverlap {
    std::int32_t left;
    std::int32_t top;
    std::int32_t right;
    std::int32_t bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

inline FrameOverlap frameOverlap(const ReadRegion& frame, std::int32_t x, std::int32_t y, std::int32_t width,
                                 std::int32_t height)
{
    return FrameOverlap{std::max(x, 0), std::max(y, frame.sourceY), std::min(x + width, frame.width),
                        std::min(y + height, frame.sourceY + frame.height)};
}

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

// The held frame, where a front-buffer call can be served from it.
bool heldFrameServable();

// Reads the part of the area that lies in the frame into the held frame and
// converts its rows for the picture; then, given a client to show it in,
// shows the whole picture there. Either way the window holds a frame from
// now on. A read the runtime reports failed converts nothing, so the
// previous picture shows again; false then.
bool takeBoardArea(const BoardArea& area, const RECT* client);

// The same read into the held frame alone, for a window that can show
// nothing now: the picture is made from it before it is next shown.
bool takeBoardAreaUnshown(const BoardArea& area);

// Shows the surface's picture in a client of this size, as
// WindowSurface::present does. Called holding the surface's guard once:
// where the display wants the palette, the guard is let go while it is
// realized, and the picture shown only if the surface is still the one it
// began with (the game may have closed or reopened meanwhile).
void presentHeldFrame(const RECT& client);

// Makes the picture from the held frame where a read left it behind; not
// while the runtime reads into the frame or writes from it (pinned), when
// it could move the frame from under that call (held apart for the gamma)
// or convert rows half read: it waits for the last unpin.
void catchUpPicture();

// Gives back a pin taken around a runtime call on the frame's memory. At the
// last one, a picture that waited for it is shown: by the caller, about to
// show it anyway, or else by a paint the window is asked for. Under the guard.
void unpinFrame(WindowSurface* surface, bool showingNow);

// Each takes the surface's guard itself.
//
// Whether a windowed session holds a frame for this window and its client
// area (given back) can show one.
bool heldFrameClient(HWND window, RECT* client);
// The display's mode changed: the picture is made for the new depth at once,
// or, while the runtime reads into it or writes from it, or the depth
// cannot be had, when that call returns or at the next swap or paint.
void followDisplayChange(HWND window);
