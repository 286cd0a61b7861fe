#include "front_buffer_calls.h"

#include "board_codes.h"
#include "board_front_buffer.h"
#include "front_buffer_watch.h"
#include "held_frame.h"
#include "window_chain.h"
#include "window_state.h"

namespace {

// The region [x, x + width) x [y, y + height) lies on the board's screen.
bool onScreen(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    auto screenWidth = static_cast<std::uint32_t>(windowState.screenWidth);
    auto screenHeight = static_cast<std::uint32_t>(windowState.screenHeight);
    return width > 0 && height > 0 && x <= screenWidth && width <= screenWidth - x && y <= screenHeight &&
           height <= screenHeight - y;
}

std::uint32_t runtimeRead(std::uint32_t buffer, std::int32_t x, std::int32_t y, std::int32_t width,
                          std::int32_t height, std::uint32_t stride, unsigned char* destination)
{
    return runtimeEntry<EntryIndex::grLfbReadRegion>()(buffer, static_cast<std::uint32_t>(x),
                                                       static_cast<std::uint32_t>(y), static_cast<std::uint32_t>(width),
                                                       static_cast<std::uint32_t>(height), stride, destination);
}

// The board's front buffer is the one to read: the game renders into it
// over the frame it was given, or holds it locked for writing.
bool boardHoldsFrontBuffer()
{
    const FrontBufferWatch& watch = frontBufferWatch;
    return (watch.renderingToFront && watch.boardHoldsFrame) || watch.writeLocked;
}

// Each front-buffer call of the game first shows what a paint left to it.
void startFrontBufferCall()
{
    takeWantedModuleKeep();
    FrontBufferWatch& watch = frontBufferWatch;
    if (watch.renderingMissedByPaint) {
        watch.renderingMissedByPaint = 0;
        takeWholeFrontBuffer();
    }
}

std::uint32_t readFrontBuffer(std::uint32_t buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                              std::uint32_t height, std::uint32_t stride, void* destination)
{
    auto read = runtimeEntry<EntryIndex::grLfbReadRegion>();
    // A region off the screen is the runtime's to answer, as on the board.
    if (!heldFrameServable() || boardHoldsFrontBuffer() || !onScreen(x, y, width, height)) {
        return read(buffer, x, y, width, height, stride, destination);
    }
    ReadRegion frame = clampedReadRegion(windowState);
    auto left = static_cast<std::int32_t>(x);
    auto top = static_cast<std::int32_t>(y);
    std::int32_t right = left + static_cast<std::int32_t>(width);
    std::int32_t bottom = top + static_cast<std::int32_t>(height);
    FrameOverlap ours = frameOverlap(frame, left, top, right - left, bottom - top);
    if (ours.empty()) {
        return read(buffer, x, y, width, height, stride, destination);
    }
    std::int32_t ourRight = ours.right;
    std::int32_t ourTop = ours.top;
    std::int32_t ourBottom = ours.bottom;
    // The game's stride may run backwards (a picture stored bottom-up).
    auto gameStride = static_cast<std::int32_t>(stride);
    auto* bytes = static_cast<unsigned char*>(destination);
    guardSurface();
    const WindowSurface& surface = *windowState.surface;
    std::int32_t frameStride = surface.rowStride();
    const auto* frameBytes = reinterpret_cast<const unsigned char*>(surface.pixels());
    for (std::int32_t row = ourTop; row < ourBottom; ++row) {
        const unsigned char* source =
            frameBytes + (row - frame.sourceY + frame.destinationRow) * frameStride + left * 2;
        __builtin_memcpy(bytes + (row - top) * gameStride, source, static_cast<std::size_t>(ourRight - left) * 2);
    }
    unguardSurface();
    // The rest of the region, above, below and to the right of the frame.
    std::uint32_t result = 1;
    if (top < ourTop && read(buffer, x, y, width, static_cast<std::uint32_t>(ourTop - top), stride, bytes) == 0) {
        result = 0;
    }
    if (ourBottom < bottom &&
        runtimeRead(buffer, left, ourBottom, right - left, bottom - ourBottom, stride,
                    bytes + (ourBottom - top) * gameStride) == 0) {
        result = 0;
    }
    if (ourRight < right &&
        runtimeRead(buffer, ourRight, ourTop, right - ourRight, ourBottom - ourTop, stride,
                    bytes + (ourTop - top) * gameStride + (ourRight - left) * 2) == 0) {
        result = 0;
    }
    return result;
}

// Some of a written area lies in the frame.
bool inFrame(std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height)
{
    return !frameOverlap(clampedReadRegion(windowState), static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                         static_cast<std::int32_t>(width), static_cast<std::int32_t>(height))
                .empty();
}

}  // namespace

std::uint32_t __stdcall frontBufferReadRegion(std::uint32_t buffer, std::uint32_t x, std::uint32_t y,
                                              std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                              void* destination)
{
    startFrontBufferCall();
    return readFrontBuffer(buffer, x, y, width, height, stride, destination);
}

std::uint32_t __stdcall frontBufferLock(std::uint32_t lockType, std::uint32_t buffer, std::uint32_t writeMode,
                                        std::uint32_t origin, std::uint32_t pixelPipeline, void* information)
{
    startFrontBufferCall();
    giveBoardTheFrame();
    std::uint32_t locked =
        runtimeEntry<EntryIndex::grLfbLock>()(lockType, buffer, writeMode, origin, pixelPipeline, information);
    if (locked != 0 && isWriteLock(lockType)) {
        frontBufferWatch.writeLocked = 1;
    }
    return locked;
}

std::uint32_t __stdcall frontBufferUnlock(std::uint32_t lockType, std::uint32_t buffer)
{
    startFrontBufferCall();
    std::uint32_t unlocked = runtimeEntry<EntryIndex::grLfbUnlock>()(lockType, buffer);
    if (isWriteLock(lockType) && frontBufferWatch.writeLocked) {
        frontBufferWatch.writeLocked = 0;
        takeWholeFrontBuffer();
    }
    return unlocked;
}

std::uint32_t __stdcall frontBufferWriteRegion(std::uint32_t buffer, std::uint32_t x, std::uint32_t y,
                                               std::uint32_t sourceFormat, std::uint32_t width, std::uint32_t height,
                                               std::uint32_t stride, const void* source)
{
    startFrontBufferCall();
    std::uint32_t written = runtimeEntry<EntryIndex::grLfbWriteRegion>()(buffer, x, y, sourceFormat, width, height,
                                                                         stride, source);
    if (written == 0 || !onScreen(x, y, width, height) || !inFrame(x, y, width, height)) {
        return written;
    }
    // Before any frame is held the board's front buffer is the front buffer:
    // all of it is taken, so reads elsewhere still find what it holds.
    // After that it may not hold the frame elsewhere: only the area written
    // is taken from it.
    if (!windowState.frameHeld) {
        takeWholeFrontBuffer();
    } else {
        takeFrontBufferArea(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                            static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
    }
    return written;
}

void __stdcall frontBufferRenderBuffer(std::uint32_t buffer)
{
    if (buffer == kFrontBuffer) {
        startFrontBufferCall();
        giveBoardTheFrame();
        runtimeEntry<EntryIndex::grRenderBuffer>()(buffer);
        frontBufferWatch.renderingToFront = 1;
        return;
    }
    // The switch back: what was rendered into the front buffer is shown,
    // whatever a paint left to this call.
    frontBufferWatch.renderingMissedByPaint = 0;
    runtimeEntry<EntryIndex::grRenderBuffer>()(buffer);
    frontBufferWatch.renderingToFront = 0;
    takeWholeFrontBuffer();
}
