#include "observed_entries.h"

#include "driver_binding.h"
#include "window_gamma.h"
#include "window_state.h"

namespace {

using GammaEntry = void(__stdcall*)(std::uint32_t valueBits);
using QueryHardwareEntry = std::uint32_t(__stdcall*)(void* configuration);
using SelectEntry = void(__stdcall*)(std::uint32_t board);

// Only an open window picture has a gamma to follow; the next open starts
// from the board's default anyway.
bool pictureOpen()
{
    return windowState.windowed && windowState.surface != nullptr;
}

}  // namespace

void __stdcall grGammaCorrectionValue(std::uint32_t valueBits)
{
    if (!pictureOpen()) {
        driverEntry<GammaEntry>(EntryIndex::grGammaCorrectionValue)(valueBits);
        return;
    }
    ScreenRamp before = screenRamp();
    driverEntry<GammaEntry>(EntryIndex::grGammaCorrectionValue)(valueBits);
    // A runtime that sets the screen's ramp itself already shows the value
    // in our window too.
    if (screenRampChangedSince(before)) {
        windowGamma.screenRampChanged = true;
    }
    if (boardDefinesGamma(valueBits)) {
        windowGamma.valueSet = true;
        windowGamma.valueBits = valueBits;
    }
    refreshWindowGamma();
}

std::uint32_t __stdcall grSstQueryHardware(void* configuration)
{
    std::uint32_t found = driverEntry<QueryHardwareEntry>(EntryIndex::grSstQueryHardware)(configuration);
    if (found != 0 && configuration != nullptr) {
        __builtin_memcpy(&windowGamma.query, configuration, sizeof windowGamma.query);
        windowGamma.queried = true;
        refreshWindowGamma();
    }
    return found;
}

void __stdcall grSstSelect(std::uint32_t board)
{
    driverEntry<SelectEntry>(EntryIndex::grSstSelect)(board);
    windowGamma.selectedBoard = board;
    refreshWindowGamma();
}
