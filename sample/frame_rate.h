// Frames per second over short windows, for the title bar.
#pragma once

struct FrameRateMeter {
    double windowStartSeconds;
    int framesInWindow;
    double framesPerSecond;  // of the last completed window; 0 until one completes
};

constexpr double kFrameRateWindowSeconds = 0.5;

FrameRateMeter startFrameRateMeter(double nowSeconds);

// Counts a finished frame; true when a window has just completed and
// framesPerSecond holds a new figure.
bool countFrame(FrameRateMeter& meter, double nowSeconds);
