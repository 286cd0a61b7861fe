#pragma once
// Our glide2x.dll with the stand-in behind it, and the windowed entries the
// real-window tests and the swap benchmark drive through it.

#include <windows.h>

#include <cstdint>
#include <string>

#include "standin_controls.h"

struct OurExports {
    std::uint32_t(__stdcall* winOpen)(std::uint32_t window, std::uint32_t resolution, std::uint32_t refresh,
                                      std::uint32_t colourFormat, std::uint32_t origin, std::uint32_t colourBuffers,
                                      std::uint32_t auxiliaryBuffers);
    void(__stdcall* winClose)();
    std::uint32_t(__stdcall* control)(std::uint32_t code);
    void(__stdcall* bufferSwap)(std::uint32_t interval);
    void(__stdcall* glideShutdown)();
    std::uint32_t(__stdcall* queryHardware)(void* configuration);
    void(__stdcall* gammaCorrectionValue)(std::uint32_t valueBits);
    std::uint32_t(__stdcall* lfbReadRegion)(std::uint32_t buffer, std::uint32_t x, std::uint32_t y,
                                            std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                            void* destination);
    std::uint32_t(__stdcall* lfbWriteRegion)(std::uint32_t buffer, std::uint32_t x, std::uint32_t y,
                                             std::uint32_t sourceFormat, std::uint32_t width, std::uint32_t height,
                                             std::uint32_t stride, const void* source);
    std::uint32_t(__stdcall* lfbLock)(std::uint32_t lockType, std::uint32_t buffer, std::uint32_t writeMode,
                                      std::uint32_t origin, std::uint32_t pixelPipeline, void* information);
    std::uint32_t(__stdcall* lfbUnlock)(std::uint32_t lockType, std::uint32_t buffer);
    void(__stdcall* lfbWriteColorFormat)(std::uint32_t colourFormat);
    void(__stdcall* lfbWriteColorSwizzle)(std::uint32_t swizzleBytes, std::uint32_t swapWords);
    void(__stdcall* renderBuffer)(std::uint32_t buffer);
    void(__stdcall* bufferClear)(std::uint32_t colour, std::uint32_t alpha, std::uint32_t depth);
    void(__stdcall* drawTriangle)(const void* a, const void* b, const void* c);
};

// The record a lock fills in, one word each: its size, the buffer's
// address, its stride in bytes, the write mode and the origin.
struct LockInformation {
    std::uint32_t size;
    void* pointer;
    std::uint32_t stride;
    std::uint32_t writeMode;
    std::uint32_t origin;
};

struct GlideUnderTest {
    HMODULE ours;
    HMODULE standin;
    StandinControls controls;
    OurExports glide;
};

// Loads our DLL over the stand-in (see ours_with_standin.h) and resolves both
// sides. Empty on success, else what failed.
std::string loadGlideUnderTest(GlideUnderTest* loaded);
// Frees our DLL (and with it the stand-in) and removes the stand-in copy.
void unloadGlideUnderTest(GlideUnderTest* loaded);

// Glide 2.x resolution codes the tests use.
constexpr std::uint32_t kResolution320x240 = 1;
constexpr std::uint32_t kResolution512x384 = 3;
constexpr std::uint32_t kResolution640x480 = 7;
constexpr std::uint32_t kResolution800x600 = 8;
constexpr std::uint32_t kResolution1024x768 = 12;
