// A small Glide 2.x application: a spinning colour wheel of Gouraud-shaded
// triangles, drawn through whichever glide2x.dll sits beside it.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "app_window.h"
#include "board_capture.h"
#include "board_resolution.h"
#include "colour_wheel.h"
#include "frame_rate.h"
#include "glide_api.h"
#include "sample_options.h"
#include "window_capture.h"

namespace {

// The counter's frequency is fixed while the system runs, so it is queried once, on the first
// call. The counter has no meaningful zero; callers use only the difference between two results.
double secondsNow() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The order matters: clear, draw, then swap to show the result. Vertices are placed by the client
// size, not the board's resolution, so a 700x500 client on an 800x600 screen uses its upper-left
// part.
void drawFrame(const GlideApi& glide, int frame, int width, int height, int swapInterval) {
    glide.grBufferClear(kWheelBackgroundArgb, 0, kGlideDepthFarthest);
    for (const WheelTriangle& triangle : colourWheelFrame(frame, width, height)) {
        glide.grDrawTriangle(&triangle.corners[0], &triangle.corners[1], &triangle.corners[2]);
    }
    glide.grBufferSwap(static_cast<GlideWord>(swapInterval));
}

void showFrameRate(HWND window, double framesPerSecond) {
    char title[64];
    std::snprintf(title, sizeof title, "Glide sample - %.1f fps", framesPerSecond);
    SetWindowTextA(window, title);
}

// Runs frames until the count is reached or the user closes the window;
// returns how many were drawn.
int runFrames(AppWindow& window, const SampleOptions& options) {
    FrameRateMeter meter = startFrameRateMeter(secondsNow());
    int frame = 0;
    // The count is tested first, so no messages are pumped once the last frame is drawn. With a
    // count of 3, frames 0, 1 and 2 are drawn.
    while ((options.frames == 0 || frame < options.frames) && pumpMessages(window)) {
        drawFrame(*window.glide, frame, options.clientWidth, options.clientHeight, options.swapInterval);
        ++frame;
        if (countFrame(meter, secondsNow())) {
            showFrameRate(window.handle, meter.framesPerSecond);
        }
    }
    return frame;
}

// Returns 1 so that callers can report and leave in one statement; exit code 2 is kept for command
// line mistakes.
int fail(const char* message, const char* detail) {
    std::fprintf(stderr, "glide_sample: %s%s\n", message, detail);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    SampleOptions options;
    std::string error;
    if (!parseSampleOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "glide_sample: %s; %s\n", error.c_str(), kSampleUsage);
        return 2;
    }
    BoardResolution resolution;
    // The result needs no check: the parser has refused sizes that no resolution holds, and the
    // default 640x480 has one of its own.
    chooseBoardResolution(options.clientWidth, options.clientHeight, resolution);

    GlideApi glide;
    const char* missing = nullptr;
    if (!loadGlide(glide, missing)) {
        return fail("cannot load ", missing);
    }
    AppWindow window;
    // From here on, a failure undoes the earlier steps in reverse order before it returns.
    if (!createAppWindow(window, glide, options.clientWidth, options.clientHeight)) {
        unloadGlide(glide);
        return fail("cannot create the window", "");
    }

    glide.grGlideInit();
    glide.grSstSelect(0);
    // A null window asks for the board's own screen.
    const GlideWord target =
        options.fullscreen ? 0 : static_cast<GlideWord>(reinterpret_cast<std::uintptr_t>(window.handle));
    // The last two arguments ask for two colour buffers, one drawn while the other is shown, and
    // one auxiliary buffer. On failure there is no screen to close, so grSstWinClose is skipped.
    if (!glide.grSstWinOpen(target, resolution.code, kGlideRefresh60Hz, kGlideColourFormatArgb,
                            kGlideOriginUpperLeft, 2, 1)) {
        glide.grGlideShutdown();
        destroyAppWindow(window);
        unloadGlide(glide);
        return fail("grSstWinOpen failed", "");
    }
    // Set only once the screen is open, and cleared again before grSstWinClose.
    window.glideOpen = true;
    // Colour straight from the iterated vertex colours, no texture.
    glide.grColorCombine(kGlideCombineFunctionLocal, kGlideCombineFactorNone, kGlideCombineLocalIterated,
                         kGlideCombineOtherNone, 0);

    const double start = secondsNow();
    const int frames = runFrames(window, options);
    const double elapsed = secondsNow() - start;

    // Before closing: the windows still show the last frame, and closing the
    // screen takes the board's output window away.
    bool saved = true;
    if (!options.savePath.empty()) {
        saved = saveClientArea(window.handle, options.savePath.c_str());
    }
    // Doubles as the failure flag: if it is still null at the end, the exit code is 0.
    const char* boardFailure = nullptr;
    if (!options.saveBoardPath.empty()) {
        saveBoardOutput(options.saveBoardPath.c_str(), boardFailure);
    }
    window.glideOpen = false;
    glide.grSstWinClose();
    glide.grGlideShutdown();
    destroyAppWindow(window);
    unloadGlide(glide);

    // Printed before the save results are looked at, so a failed save still reports its frames.
    // 300 frames in 5 seconds give 60.0; a zero elapsed time gives 0.0 instead of a division by
    // zero.
    std::printf("frames: %d, fps: %.1f\n", frames, elapsed > 0.0 ? frames / elapsed : 0.0);
    std::fflush(stdout);
    if (!saved) {
        return fail("cannot save ", options.savePath.c_str());
    }
    if (boardFailure != nullptr) {
        return fail("cannot save the board output: ", boardFailure);
    }
    return 0;
}
