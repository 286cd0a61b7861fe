#include "frame_presentation.h"

#include <algorithm>

#include "runtime_calls.h"
#include "frame_pacing.h"
#include "front_buffer.h"
#include "game_thread.h"
#include "gdi_platform.h"
#include "picture_update.h"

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

void swapIntoWindow(std::uint32_t swapInterval)
{
    const WindowState& state = windowState;
    WindowSurface* surface = state.surface;
    if (surface == nullptr) {
        return;
    }
    // Before the read: the picture appears at the deadline, as at a retrace.
    // A window showing nothing keeps the pace too, so the game does not race.
    paceWindowedSwap(swapInterval);
    // The frame follows the window's size of the moment. A minimised window
    // (empty client) or one that is gone shows nothing, so nothing is read,
    // unless the game uses the front buffer: that must be the frame just
    // swapped, shown or not.
    ReadRegion region = clampedReadRegion(state);
    BoardArea frame{kBackBuffer, 0, region.sourceY, region.width, region.height};
    RECT client;
    if (showableClient(surface->window(), &client)) {
        takeBoardArea(frame, &client);
    } else if (frontBufferUsed()) {
        takeBoardAreaUnshown(frame);
    } else {
        return;
    }
    frontBufferAfterSwap();
    ++windowState.framesShown;
}

}  // namespace

void __stdcall grBufferSwap(std::uint32_t swapInterval)
{
    if (!windowState.windowed) {
        runtimeEntry<EntryIndex::grBufferSwap>()(swapInterval);
        return;
    }
    InGameCall call;
    swapIntoWindow(swapInterval);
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

void showHeldFrame(HWND window)
{
    // A runtime read, so outside the guard.
    takeFrontBufferRendering();
    guardSurface();
    if (windowState.displayToFollow) {
        followDisplayChange(window);
    }
    RECT client;
    if (heldFrameClient(window, &client)) {
        catchUpPicture();
        windowState.surface->present(client.right, client.bottom);
    }
    unguardSurface();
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
