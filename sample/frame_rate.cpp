/*
 * Counts frames until the window's length has passed, then divides by the time really elapsed, not
 * the nominal length, and starts the next window there.
 */
#include "frame_rate.h"

FrameRateMeter startFrameRateMeter(double nowSeconds) {
    return FrameRateMeter{nowSeconds, 0, 0.0};
}

bool countFrame(FrameRateMeter& meter, double nowSeconds) {
    ++meter.framesInWindow;
    const double elapsed = nowSeconds - meter.windowStartSeconds;
    if (elapsed < kFrameRateWindowSeconds) {
        return false;
    }
    meter.framesPerSecond = meter.framesInWindow / elapsed;
    meter.windowStartSeconds = nowSeconds;
    meter.framesInWindow = 0;
    return true;
}
