#pragma once
// Our DLL over the stand-in runtime, loaded once for a suite, and real
// windows under the X server for its frames: what the suites of this folder
// share, and the checks of what a window shows.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "glide_under_test.h"
#include "test_window.h"

// Every row differs from every other row, every column from every other column.
std::uint16_t boardPixel(int x, int y);
// A back buffer with no black pixel, so black in the window is a band.
std::uint16_t litPixel(int x, int y);
void fillLit(const StandinControls& controls);

struct Picture {
    int x;
    int y;
    int width;
    int height;
};

// The frame index nearest the centre of picture index i, as the picture is
// scaled: floor((2i + 1) * frameSize / (2 * pictureSize)).
int nearestFrameIndex(int i, int pictureSize, int frameSize);

// The window shows the frame (the board's top-left frameWidth x frameHeight)
// scaled into `picture`, each window pixel the frame pixel nearest its
// centre, and black everywhere else: the count of pixels that are not so.
int countWrongPixels(HWND window, int clientWidth, int clientHeight, int frameWidth, int frameHeight,
                     const Picture& picture);

class RealWindowTest : public testing::Test {
protected:
    static void SetUpTestSuite() { loadError_ = loadGlideUnderTest(&loaded_); }
    static void TearDownTestSuite() { unloadGlideUnderTest(&loaded_); }

    void SetUp() override
    {
        ASSERT_EQ(loadError_, "");
        controls().reset();
    }

    void TearDown() override
    {
        if (loaded_.ours != nullptr) {
            glide().winClose();
        }
        // Hiding, destroying or moving a window wholly off the screen waits two
        // seconds for a window manager that Xvfb does not have. Parked in the
        // screen's far corner it covers no later window; the process exit takes it down.
        if (window_ != nullptr) {
            SetWindowPos(window_, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
            window_ = nullptr;
        }
        pumpMessages();
    }

    static const StandinControls& controls() { return loaded_.controls; }
    static const OurExports& glide() { return loaded_.glide; }

    static std::vector<StandinCall> runtimeCalls();

    // One case of a loop over window classes: the screen closed, the runtime
    // reset and a fresh 320 x 240 window of this class style.
    bool startAfreshInWindowOfClass(UINT classStyle)
    {
        TearDown();
        SetUp();
        window_ = createTestWindow(100, 100, 320, 240, WS_OVERLAPPEDWINDOW, classStyle);
        return window_ != nullptr;
    }

    // RGBA unless a colour format is given.
    static std::uint32_t openIn(HWND window, std::uint32_t resolution, std::uint32_t origin = 0,
                                std::uint32_t colourFormat = 2)
    {
        return glide().winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)), resolution, 0,
                               colourFormat, origin, 2, 1);
    }

    static void fillBackBuffer();

    HWND window_ = nullptr;
    static GlideUnderTest loaded_;

private:
    static std::string loadError_;
};


