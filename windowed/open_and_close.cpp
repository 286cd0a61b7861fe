#include "open_and_close.h"

#include "board_codes.h"
#include "frame_pacing.h"
#include "front_buffer_watch.h"
#include "gdi_platform.h"
#include "lfb_colour_order.h"
#include "window_gamma.h"
#include "window_platform.h"
#include "window_chain.h"
#include "window_state.h"

namespace {

// A window whose outer rectangle is exactly the board's screen at the
// desktop origin is a full-screen window.
bool coversBoardScreen(const RECT& outer, std::int32_t width, std::int32_t height)
{
    return outer.left == 0 && outer.top == 0 && outer.right == width && outer.bottom == height;
}

// What a windowed session holds is given back: the surface, the game's own
// window procedure and the 1 ms timer.
void endWindowedSession()
{
    unchainWindowProcedure();
    destroySurface();
    endFramePace();
}

// Nothing of an earlier windowed open can be shown again.
void goFullScreen(WindowState& state)
{
    state.windowed = false;
    endWindowedSession();
}

std::int32_t smaller(std::int32_t a, std::int32_t b)
{
    return a < b ? a : b;
}

}  // namespace

std::uint32_t __stdcall grSstWinOpen(std::uint32_t window, std::uint32_t resolution, std::uint32_t refresh,
                                     std::uint32_t colourFormat, std::uint32_t originLocation,
                                     std::uint32_t colourBuffers, std::uint32_t auxiliaryBuffers)
{
    // The runtime loads its default gamma here; one that does it on the
    // screen's own ramp needs none from us. No window, no picture to care for.
    ScreenRamp rampBefore = window != 0 ? screenRamp() : ScreenRamp{false, {}};
    std::uint32_t opened = runtimeEntry<EntryIndex::grSstWinOpen>()(
        window, resolution, refresh, colourFormat, originLocation, colourBuffers, auxiliaryBuffers);
    if (opened == 0) {
        return 0;
    }
    lfbColourOrderAtOpen(colourFormat);

    WindowState& state = windowState;
    state.frameWidth = static_cast<std::int32_t>(runtimeEntry<EntryIndex::grSstScreenWidth>()());
    state.frameHeight = static_cast<std::int32_t>(runtimeEntry<EntryIndex::grSstScreenHeight>()());
    state.screenWidth = state.frameWidth;
    state.screenHeight = state.frameHeight;
    state.windowed = false;

    HWND handle = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window));
    if (handle != nullptr && windowPlatform.isWindow(handle)) {
        state.windowed = true;
        RECT outer{};  // stays empty if the window is gone by now
        windowPlatform.getWindowRect(handle, &outer);
        if (coversBoardScreen(outer, state.frameWidth, state.frameHeight)) {
            state.windowed = false;
        }
    }
    state.readOffsetY = 0;
    if (!state.windowed) {
        goFullScreen(state);
        return 1;
    }

    startWindowGamma(screenRampChangedSince(rampBefore));
    RECT client{};  // stays empty if the window is gone by now
    if (gdiPlatform.getClientRect(handle, &client) && (client.right <= 0 || client.bottom <= 0)) {
        // Minimised (or squeezed to nothing): frames the board's screen size
        // then show, scaled, once the window is restored.
        client = RECT{0, 0, state.frameWidth, state.frameHeight};
    }
    // A client larger than the board's screen (a full-screen game's popup of
    // the desktop's size) shows the whole screen, scaled to fit.
    std::int32_t frameWidth = smaller(client.right, state.screenWidth);
    std::int32_t frameHeight = smaller(client.bottom, state.screenHeight);
    // Without a picture for the window the board's own output stays on, so
    // the game is still seen.
    createSurface(handle, frameWidth, frameHeight);
    if (state.surface == nullptr || state.surface->pixels() == nullptr) {
        goFullScreen(state);
        return 1;
    }
    windowGamma.pictureOpen = true;
    startFrontBuffer();
    chainWindowProcedure(handle);
    // Without our procedure no WM_DISPLAYCHANGE is seen: the depth is asked
    // at every frame instead.
    state.surface->followDisplayAtEveryFrame(!chainedProcedureFollowsDisplay(handle));
    runtimeEntry<EntryIndex::grSstControl>()(kControlDeactivate);
    // A lower-left origin on a 384-row screen puts the picture in the last rows.
    if (originLocation == kOriginLowerLeft && state.screenHeight == kLowerLeftScreenHeight) {
        state.readOffsetY = kLowerLeftScreenHeight - frameHeight;
    }
    state.frameWidth = frameWidth;
    state.frameHeight = frameHeight;
    runtimeEntry<EntryIndex::grRenderBuffer>()(kBackBuffer);
    startFramePace(refresh);
    return 1;
}

std::uint32_t __stdcall grSstControl(std::uint32_t code)
{
    // Held back on purpose while windowed, which is not a failure: Win32 Glide
    // applications call this on every move and quit when it fails.
    if (windowState.windowed) {
        return 1;
    }
    return runtimeEntry<EntryIndex::grSstControl>()(code);
}

void __stdcall grSstWinClose()
{
    runtimeEntry<EntryIndex::grSstWinClose>()();
    endWindowedSession();
}

void __stdcall grGlideShutdown()
{
    runtimeEntry<EntryIndex::grGlideShutdown>()();
    windowState.windowed = false;
    endWindowedSession();
}
