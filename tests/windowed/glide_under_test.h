#pragma once
// Our glide2x.dll as an application meets it: loaded by full path from
// beside the executable, with the stand-in runtime placed in the Windows
// folder for it to find. Shared by the real-window tests and the swap
// benchmark.

#include <windows.h>

#include <cstdint>
#include <string>

#include "standin_control.h"

struct StandinControls {
    StandinResetFunction reset;
    StandinCallCountFunction callCount;
    StandinCallFunction call;
    StandinSetResultFunction setResult;
    StandinSetScreenSizeFunction setScreenSize;
    StandinSetOpenResultFunction setOpenResult;
    StandinBufferFunction buffer;
    int (*boardWidth)();
    int (*boardHeight)();
    StandinBoundsViolationsFunction boundsViolations;
    StandinSetLoggingFunction setLogging;
    // The stand-in's own grLfbReadRegion, reached without our DLL in between.
    std::uint32_t(__stdcall* readRegion)(std::uint32_t buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                         std::uint32_t height, std::uint32_t stride, void* destination);
};

struct OurExports {
    std::uint32_t(__stdcall* winOpen)(std::uint32_t window, std::uint32_t resolution, std::uint32_t refresh,
                                      std::uint32_t colourFormat, std::uint32_t origin, std::uint32_t colourBuffers,
                                      std::uint32_t auxiliaryBuffers);
    void(__stdcall* winClose)();
    std::uint32_t(__stdcall* control)(std::uint32_t code);
    void(__stdcall* bufferSwap)(std::uint32_t interval);
};

struct GlideUnderTest {
    HMODULE ours;
    HMODULE standin;
    StandinControls controls;
    OurExports glide;
};

// Copies runtime\glide2x.dll from beside the executable into the Windows
// folder, loads our DLL and resolves both sides. Empty on success, else what failed.
std::string loadGlideUnderTest(GlideUnderTest* loaded);
// Frees our DLL (and with it the stand-in) and removes the stand-in copy.
void unloadGlideUnderTest(GlideUnderTest* loaded);

// Glide 2.x resolution codes the tests use.
constexpr std::uint32_t kResolution512x384 = 3;
constexpr std::uint32_t kResolution640x480 = 7;
constexpr std::uint32_t kResolution800x600 = 8;
constexpr std::uint32_t kResolution1024x768 = 12;
