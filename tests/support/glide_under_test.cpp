#include "glide_under_test.h"

#include "module_lookup.h"
#include "ours_with_standin.h"

std::string loadGlideUnderTest(GlideUnderTest* loaded)
{
    *loaded = GlideUnderTest{};
    std::string failure = loadOursWithStandin(&loaded->ours, &loaded->standin);
    if (!failure.empty()) {
        return failure;
    }
    std::string missing;
    resolveStandinControls(loaded->standin, &loaded->controls, &missing);
    OurExports& g = loaded->glide;
    resolveExport(loaded->ours, "_grSstWinOpen@28", &g.winOpen, &missing);
    resolveExport(loaded->ours, "_grSstWinClose@0", &g.winClose, &missing);
    resolveExport(loaded->ours, "_grSstControl@4", &g.control, &missing);
    resolveExport(loaded->ours, "_grBufferSwap@4", &g.bufferSwap, &missing);
    resolveExport(loaded->ours, "_grGlideShutdown@0", &g.glideShutdown, &missing);
    resolveExport(loaded->ours, "_grSstQueryHardware@4", &g.queryHardware, &missing);
    resolveExport(loaded->ours, "_grGammaCorrectionValue@4", &g.gammaCorrectionValue, &missing);
    resolveExport(loaded->ours, "_grLfbReadRegion@28", &g.lfbReadRegion, &missing);
    resolveExport(loaded->ours, "_grLfbWriteRegion@32", &g.lfbWriteRegion, &missing);
    resolveExport(loaded->ours, "_grLfbLock@24", &g.lfbLock, &missing);
    resolveExport(loaded->ours, "_grLfbUnlock@8", &g.lfbUnlock, &missing);
    resolveExport(loaded->ours, "_grLfbWriteColorFormat@4", &g.lfbWriteColorFormat, &missing);
    resolveExport(loaded->ours, "_grLfbWriteColorSwizzle@8", &g.lfbWriteColorSwizzle, &missing);
    resolveExport(loaded->ours, "_grRenderBuffer@4", &g.renderBuffer, &missing);
    resolveExport(loaded->ours, "_grBufferClear@12", &g.bufferClear, &missing);
    resolveExport(loaded->ours, "_grDrawTriangle@12", &g.drawTriangle, &missing);
    if (!missing.empty()) {
        return "missing exports:" + missing;
    }
    return "";
}

void unloadGlideUnderTest(GlideUnderTest* loaded)
{
    // Clearing the record afterwards leaves no pointers into modules that have been freed.
    unloadOursWithStandin(loaded->ours);
    *loaded = GlideUnderTest{};
}
