#include "buffer_swap.h"

#include "board_codes.h"
#include "board_front_buffer.h"
#include "frame_pacing.h"
#include "front_buffer_watch.h"
#include "held_frame.h"
#include "window_state.h"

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
    // (empty client) or one that is gone shows nothing, but its frame is
    // read all the same, without the picture made from it: the front buffer
    // is the frame just swapped, shown or not, for a screenshot taken now
    // and for the picture the window shows once restored.
    ReadRegion region = clampedReadRegion(state);
    BoardArea frame{kBackBuffer, 0, region.sourceY, region.width, region.height};
    RECT client;
    if (showableClient(surface->window(), &client)) {
        takeBoardArea(frame, &client);
    } else {
        takeBoardAreaUnshown(frame);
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
    swapIntoWindow(swapInterval);
}
