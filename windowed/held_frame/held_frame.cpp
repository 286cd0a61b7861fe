#include "held_frame.h"

#include <algorithm>

#include "gdi_platform.h"
#include "palette_loans.h"
#include "runtime_calls.h"
#include "window_gamma.h"
#include "window_platform.h"

ReadRegion clampedReadRegion(const WindowState& state)
{
    // The 384-row rule gives a negative offset for a client taller than the
    // screen; those leading bitmap rows have no board rows behind them.
    std::int32_t firstRow = std::max(state.readOffsetY, 0);
    std::int32_t endRow = std::min(state.readOffsetY + state.frameHeight, state.screenHeight);
    ReadRegion region{firstRow, firstRow - state.readOffsetY, std::min(state.frameWidth, state.screenWidth),
                      endRow - firstRow};
    if (region.width <= 0 || region.height <= 0) {
        region.width = 0;
        region.height = 0;
    }
    return region;
}

namespace {

enum class PictureWork { convertAndShow, readOnly };

bool readIntoHeldFrame(const BoardArea& area, const RECT* client, PictureWork work)
{
    WindowSurface* surface = windowState.surface;
    if (surface == nullptr) {
        return false;
    }
    ReadRegion frame = clampedReadRegion(windowState);
    FrameOverlap part = frameOverlap(frame, area.x, area.y, area.width, area.height);
    // The read runs outside the guard (it is a runtime call); the picture's
    // memory stays put until it is done, whatever the window's thread sees.
    guardSurface();
    surface->pinPixels();
    std::uint16_t* pixels = surface->pixels();
    std::int32_t stride = surface->rowStride();
    unguardSurface();
    bool reading = pixels != nullptr && !part.empty();
    bool read = true;
    std::int32_t firstRow = part.top - frame.sourceY + frame.destinationRow;
    if (reading) {
        // GDI may still be reading the bitmap for the previous blit.
        gdiPlatform.gdiFlush();
        auto* destination = reinterpret_cast<unsigned char*>(pixels) + firstRow * stride + part.left * 2;
        read = runtimeEntry<EntryIndex::grLfbReadRegion>()(
                   area.buffer, static_cast<std::uint32_t>(part.left), static_cast<std::uint32_t>(part.top),
                   static_cast<std::uint32_t>(part.right - part.left),
                   static_cast<std::uint32_t>(part.bottom - part.top), static_cast<std::uint32_t>(stride),
                   destination) != 0;
    }
    guardSurface();
    // A failed read leaves the previous picture: converted again in place,
    // it would take the gamma twice.
    if (reading && read) {
        if (work == PictureWork::readOnly) {
            windowState.pictureBehindFrame = true;
        } else {
            surface->convertRows(windowGammaTables(), firstRow, part.bottom - part.top, frame.width);
        }
    }
    // A new depth seen during the read carries the picture across now.
    unpinFrame(surface, client != nullptr);
    if (windowState.displayToFollow) {
        followDisplayChange(surface->window());
    }
    // Only board pixels taken into the frame make it a frame the window
    // holds: an area wholly outside it leaves the frame as it was.
    if (reading) {
        windowState.frameHeld = true;
    }
    if (client != nullptr) {
        if (windowState.pictureBehindFrame) {
            catchUpPicture();
        }
        presentHeldFrame(*client);
    }
    unguardSurface();
    return read;
}

}  // namespace

void presentHeldFrame(const RECT& client)
{
    WindowSurface* surface = windowState.surface;
    HWND window = surface->window();
    HDC target = surface->openPresent();
    if (target == nullptr) {
        return;
    }
    HPALETTE applicationPalette = nullptr;
    PaletteLoan loan{};
    bool lent = surface->display().palette;
    if (lent) {
        // RealizePalette may send WM_PALETTECHANGED to every top-level
        // window and wait for each thread to take it: under the guard, a
        // window's thread waiting for the guard in a paint would never take
        // it, and the game's own handler, run inside this call, could close
        // or reopen Glide under the present.
        std::uint32_t generation = windowState.surfaceGeneration;
        lendPalette(&loan, surface->palette());
        unguardSurface();
        applicationPalette = selectAndRealizePalette(target, loan.palette);
        guardSurface();
        surface = windowState.surfaceGeneration == generation ? windowState.surface : nullptr;
    }
    if (surface != nullptr) {
        surface->showIn(target, client.right, client.bottom);
    }
    closePresent(window, target, applicationPalette);
    if (lent) {
        endPaletteLoan(&loan);
    }
}

bool showableClient(HWND window, RECT* client)
{
    return gdiPlatform.getClientRect(window, client) && client->right > 0 && client->bottom > 0;
}

bool heldFrameServable()
{
    const WindowState& state = windowState;
    return state.frameHeld && state.surface != nullptr && state.surface->pixels() != nullptr;
}

bool takeBoardArea(const BoardArea& area, const RECT* client)
{
    return readIntoHeldFrame(area, client, PictureWork::convertAndShow);
}

bool takeBoardAreaUnshown(const BoardArea& area)
{
    return readIntoHeldFrame(area, nullptr, PictureWork::readOnly);
}

void unpinFrame(WindowSurface* surface, bool showingNow)
{
    surface->unpinPixels();
    if (!windowState.pictureWaitsForUnpin || surface->pixelsPinned()) {
        return;
    }
    windowState.pictureWaitsForUnpin = false;
    if (!showingNow) {
        windowPlatform.invalidateRect(surface->window(), nullptr, FALSE);
    }
}

void catchUpPicture()
{
    guardSurface();
    WindowSurface* surface = windowState.surface;
    if (windowState.pictureBehindFrame && surface != nullptr && surface->pixelsPinned()) {
        windowState.pictureWaitsForUnpin = true;
    } else if (windowState.pictureBehindFrame && surface != nullptr) {
        windowState.pictureBehindFrame = false;
        ReadRegion frame = clampedReadRegion(windowState);
        surface->convertRows(windowGammaTables(), frame.destinationRow, frame.height, frame.width);
    }
    unguardSurface();
}

bool heldFrameClient(HWND window, RECT* client)
{
    guardSurface();
    const WindowState& state = windowState;
    bool held = state.windowed && state.frameHeld && state.surface != nullptr && state.surface->window() == window &&
                showableClient(window, client);
    unguardSurface();
    return held;
}

void followDisplayChange(HWND window)
{
    guardSurface();
    WindowState& state = windowState;
    WindowSurface* surface = state.surface;
    if (state.windowed && surface != nullptr && surface->window() == window) {
        state.displayToFollow = true;
        // No DC (Windows 9x has only five to share) says nothing of the depth.
        // While the runtime reads into the picture, the surface holds the
        // new depth back until the read is done.
        DisplayDepth depth = displayDepthOfWindow(window);
        if (depth.bitsPerPixel > 0) {
            state.displayToFollow = false;
            surface->followDisplay(depth);
        }
    }
    unguardSurface();
}
