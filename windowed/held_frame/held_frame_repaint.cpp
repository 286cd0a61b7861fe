#include "held_frame_repaint.h"

#include "board_front_buffer.h"
#include "held_frame.h"
#include "window_state.h"

void showHeldFrame(HWND window)
{
    leaveFrontBufferRenderingToTheGame();
    guardSurface();
    if (windowState.displayToFollow) {
        followDisplayChange(window);
    }
    RECT client;
    if (heldFrameClient(window, &client)) {
        catchUpPicture();
        presentHeldFrame(client);
    }
    unguardSurface();
}
