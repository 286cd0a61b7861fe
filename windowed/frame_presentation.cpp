#include "frame_presentation.h"

#include <algorithm>

#include "runtime_calls.h"
#include "frame_pacing.h"
#include "gdi_platform.h"
#include "window_gamma.h"
#include "window_procedure.h"

namespace {

// The client area a frame can be shown in now: false when the window is
// minimised (or squeezed to nothing) or gone.
bool showableClient(HWND window, RECT* client)
{
    return gdiPlatform.getClientRect(window, client) && client->right > 0 && client->bottom > 0;
}

}  // namespace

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

void __stdcall grBufferSwap(std::uint32_t swapInterval)
{
    const WindowState& state = windowState;
    if (!state.windowed) {
        runtimeEntry<EntryIndex::grBufferSwap>()(swapInterval);
        return;
    }
    WindowSurface* surface = state.surface;
    if (surface == nullptr) {
        return;
    }
    // Before the read: the picture appears at the deadline, as at a retrace.
    // A window showing nothing keeps the pace too, so the game does not race.
    paceWindowedSwap(swapInterval);
    // The frame follows the window's size of the moment. A minimised window
    // (empty client) or one that is gone shows nothing, so nothing is read.
    RECT client;
    if (!showableClient(surface->window(), &client)) {
        return;
    }
    const GammaTables* gamma = windowGammaTables();
    std::uint16_t* pixels = surface->pixels();
    ReadRegion region = clampedReadRegion(state);
    if (pixels != nullptr && region.height > 0) {
        // GDI may still be reading the bitmap for the previous frame's blit.
        gdiPlatform.gdiFlush();
        std::int32_t stride = surface->rowStride();
        auto* destination = reinterpret_cast<unsigned char*>(pixels) + region.destinationRow * stride;
        std::uint32_t read = runtimeEntry<EntryIndex::grLfbReadRegion>()(
            kBackBuffer, 0, static_cast<std::uint32_t>(region.sourceY), static_cast<std::uint32_t>(region.width),
            static_cast<std::uint32_t>(region.height), static_cast<std::uint32_t>(stride), destination);
        // A failed read leaves the previous picture: converted again in place,
        // it would take the gamma twice.
        if (read != 0) {
            surface->convertRows(gamma, region.destinationRow, region.height, region.width);
        }
    }
    surface->present(client.right, client.bottom);
    windowState.frameHeld = true;
    noteFrameShownBySwap();
}

bool heldFrameClient(HWND window, RECT* client)
{
    const WindowState& state = windowState;
    return state.windowed && state.frameHeld && state.surface != nullptr && state.surface->window() == window &&
           showableClient(window, client);
}

void showHeldFrame(HWND window)
{
    RECT client;
    if (heldFrameClient(window, &client)) {
        windowState.surface->present(client.right, client.bottom);
    }
}

void followDisplayChange(HWND window)
{
    WindowSurface* surface = windowState.surface;
    if (windowState.windowed && surface != nullptr && surface->window() == window) {
        surface->followDisplay(displayDepthOfWindow(window));
    }
}
