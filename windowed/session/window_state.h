#pragma once
// The windowed session's state: whether output goes to the board's own
// display or into the application's window, the one surface windowed output
// draws through, and the guard every thread takes around its use.

#include <windows.h>

#include <cstdint>

#include "board_codes.h"
#include "window_surface.h"

struct WindowState {
    bool windowed;
    std::int32_t frameWidth;
    std::int32_t frameHeight;
    std::int32_t readOffsetY;
    WindowSurface* surface;  // owned
    // The board's screen as the latest open reported it; frames are never
    // read from outside it.
    std::int32_t screenWidth;
    std::int32_t screenHeight;
    // A swap has put a frame into the surface since it was made, so the
    // window's paints can show it again.
    bool frameHeld;
    // Frames the swaps have shown, so a paint can tell whether the game
    // swapped while it painted.
    std::uint32_t framesShown;
    // A display change seen but not yet followed (the window's DC could not
    // be had): followed at the next swap or paint.
    bool displayToFollow;
    // The held frame was read while the window could show nothing, and the
    // picture not made from it: made before it is next shown.
    bool pictureBehindFrame;
    // Surfaces made so far: a present that let go of the guard tells by it
    // whether the surface it began with is still the one.
    std::uint32_t surfaceGeneration;
    // A paint showed the picture as it was, since the runtime was reading
    // into the frame on another thread: the window is painted again once
    // that read is done.
    bool pictureWaitsForUnpin;
};

// Counted windowed from the load, with no surface, until the first open
// decides: grSstControl is held back and a swap shows nothing till then.
constexpr WindowState kWindowStateAtLoad = {true, 0, 0, 0, nullptr, 0, 0, false, 0, false, false, 0, false};

extern WindowState windowState;

void createSurface(HWND window, std::int32_t width, std::int32_t height);
// Gives back and frees the held surface, if any.
void destroySurface();

// The surface is used by the game's Glide calls and by the window's
// procedure, which run on two threads where a game opens on its window's
// thread and swaps or closes from another. Whatever uses, remakes or frees
// the surface holds this guard, and holds it only around its own work on
// the surface: never across a call into the runtime or into the game, since
// a runtime may send messages to the window's thread.
void guardSurface();
void unguardSurface();
// At the process attach; ended at the unload, once no thread can be inside.
void makeSurfaceGuard();
void endSurfaceGuard();
