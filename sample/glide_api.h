// The Glide entries the sample uses, bound at run time: there is no import
// library, and the glide2x.dll beside the executable is whichever the user
// put there.
#pragma once

#include <windows.h>

#include <cstdint>

#include "sample_vertex.h"

using GlideWord = std::uint32_t;

struct GlideApi {
    HMODULE module;
    void(__stdcall* grGlideInit)();
    void(__stdcall* grGlideShutdown)();
    void(__stdcall* grSstSelect)(GlideWord board);
    GlideWord(__stdcall* grSstWinOpen)(GlideWord window, GlideWord resolution, GlideWord refresh,
                                       GlideWord colourFormat, GlideWord origin, GlideWord colourBuffers,
                                       GlideWord auxBuffers);
    void(__stdcall* grSstWinClose)();
    GlideWord(__stdcall* grSstControl)(GlideWord code);
    void(__stdcall* grColorCombine)(GlideWord function, GlideWord factor, GlideWord local, GlideWord other,
                                    GlideWord invert);
    void(__stdcall* grBufferClear)(GlideWord colour, GlideWord alpha, GlideWord depth);
    void(__stdcall* grDrawTriangle)(const SampleVertex* a, const SampleVertex* b, const SampleVertex* c);
    void(__stdcall* grBufferSwap)(GlideWord swapInterval);
};

// Public Glide 2.x values the sample passes.
constexpr GlideWord kGlideRefresh60Hz = 0;
constexpr GlideWord kGlideColourFormatArgb = 0;
constexpr GlideWord kGlideOriginUpperLeft = 0;
constexpr GlideWord kGlideControlActivate = 1;
constexpr GlideWord kGlideControlDeactivate = 2;
constexpr GlideWord kGlideControlResize = 3;
constexpr GlideWord kGlideControlMove = 4;
constexpr GlideWord kGlideCombineFunctionLocal = 1;
constexpr GlideWord kGlideCombineFactorNone = 0;
constexpr GlideWord kGlideCombineLocalIterated = 0;
constexpr GlideWord kGlideCombineOtherNone = 0;
constexpr GlideWord kGlideDepthFarthest = 0xFFFF;

// False when the DLL does not load or lacks an entry; `failure` then names
// what was missing.
bool loadGlide(GlideApi& api, const char*& failure);
void unloadGlide(GlideApi& api);
