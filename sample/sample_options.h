// Command line of the sample application.
#pragma once

#include <string>

struct SampleOptions {
    int frames;  // 0: until the window is closed
    int clientWidth;
    int clientHeight;
    bool fullscreen;
    std::string savePath;  // empty: no picture is saved
    std::string saveBoardPath;  // empty: the board's output is not saved
    int swapInterval;  // handed to every grBufferSwap; 0 does not wait for the refresh
};

constexpr char kSampleUsage[] =
    "usage: glide_sample [--frames N] [--size WxH] [--fullscreen] [--save FILE.bmp] [--save-board FILE.bmp] "
    "[--swap-interval N]";

// False with a one-line reason for anything it does not understand.
bool parseSampleOptions(int argc, const char* const* argv, SampleOptions& options, std::string& error);
