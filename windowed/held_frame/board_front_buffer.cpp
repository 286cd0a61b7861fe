#include "board_front_buffer.h"

#include "board_codes.h"
#include "front_buffer_watch.h"
#include "held_frame.h"
#include "lfb_colour_order.h"
#include "runtime_calls.h"
#include "window_state.h"

void giveBoardTheFrame()
{
    FrontBufferWatch& watch = frontBufferWatch;
    if (watch.boardHoldsFrame || !heldFrameServable()) {
        return;
    }
    WindowSurface& surface = *windowState.surface;
    ReadRegion frame = clampedReadRegion(windowState);
    if (frame.height <= 0) {
        watch.boardHoldsFrame = 1;
        return;
    }
    // The runtime reads the frame outside the guard: a display change on the
    // window's thread leaves its memory in place meanwhile.
    guardSurface();
    surface.pinPixels();
    std::int32_t stride = surface.rowStride();
    const auto* rows = reinterpret_cast<const unsigned char*>(surface.pixels()) + frame.destinationRow * stride;
    unguardSurface();
    std::uint32_t written = writePixelsAsTheyAre(kFrontBuffer, 0, static_cast<std::uint32_t>(frame.sourceY),
                                                 static_cast<std::uint32_t>(frame.width),
                                                 static_cast<std::uint32_t>(frame.height),
                                                 static_cast<std::uint32_t>(stride), rows);
    guardSurface();
    unpinFrame(&surface, false);
    unguardSurface();
    watch.boardHoldsFrame = written != 0 ? 1 : 0;
}

void takeFrontBufferArea(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height)
{
    WindowSurface* surface = windowState.surface;
    if (surface == nullptr) {
        return;
    }
    RECT client;
    bool showing = showableClient(surface->window(), &client);
    takeBoardArea(BoardArea{kFrontBuffer, x, y, width, height}, showing ? &client : nullptr);
}

void takeWholeFrontBuffer()
{
    ReadRegion frame = clampedReadRegion(windowState);
    takeFrontBufferArea(0, frame.sourceY, frame.width, frame.height);
}

void frontBufferAfterSwap()
{
    FrontBufferWatch& watch = frontBufferWatch;
    watch.boardHoldsFrame = 0;
    // The swap showed a newer frame than anything a paint missed.
    watch.renderingMissedByPaint = 0;
    // Rendering on into the front buffer: on the board it now draws over the
    // frame just shown.
    if (watch.renderingToFront) {
        giveBoardTheFrame();
    }
}

void leaveFrontBufferRenderingToTheGame()
{
    FrontBufferWatch& watch = frontBufferWatch;
    if (watch.renderingToFront) {
        watch.renderingMissedByPaint = 1;
    }
}
