/*
 * Forwards three calls to the runtime and records in windowGamma what they reveal, then has
 * refreshWindowGamma bring the window's tables into line.
 */
#include "observed_entries.h"

#include "runtime_calls.h"
#include "window_gamma.h"

void __stdcall grGammaCorrectionValue(std::uint32_t valueBits)
{
    if (!windowGamma.pictureOpen) {
        runtimeEntry<EntryIndex::grGammaCorrectionValue>()(valueBits);
        return;
    }
    // The ramp has to be captured before the runtime runs, as the check below compares against it.
    ScreenRamp before = screenRamp();
    runtimeEntry<EntryIndex::grGammaCorrectionValue>()(valueBits);
    // A runtime that sets the screen's ramp itself already shows the value
    // in our window too.
    if (screenRampChangedSince(before)) {
        windowGamma.screenRampChanged = true;
    }
    // A value for which the board defines no gamma leaves the last recorded one in force.
    if (boardDefinesGamma(valueBits)) {
        windowGamma.valueSet = true;
        windowGamma.valueBits = valueBits;
    }
    refreshWindowGamma();
}

std::uint32_t __stdcall grSstQueryHardware(void* configuration)
{
    std::uint32_t found = runtimeEntry<EntryIndex::grSstQueryHardware>()(configuration);
    // The description is copied only once the runtime reports success, so a failed query keeps the
    // earlier one.
    if (found != 0 && configuration != nullptr) {
        __builtin_memcpy(&windowGamma.query, configuration, sizeof windowGamma.query);
        windowGamma.queried = true;
        refreshWindowGamma();
    }
    return found;
}

void __stdcall grSstSelect(std::uint32_t board)
{
    runtimeEntry<EntryIndex::grSstSelect>()(board);
    windowGamma.selectedBoard = board;
    refreshWindowGamma();
}
