#pragma once
// Entries that reach the runtime unchanged and whose calls the windowed
// output takes note of: which board the application drives and the gamma
// it asks for.

#include <cstdint>

#include "runtime_calls.h"

extern "C" {
EntrySignature<EntryIndex::grGammaCorrectionValue> grGammaCorrectionValue asm("__grGammaCorrectionValue@4");
EntrySignature<EntryIndex::grSstQueryHardware> grSstQueryHardware asm("__grSstQueryHardware@4");
EntrySignature<EntryIndex::grSstSelect> grSstSelect asm("__grSstSelect@4");
}
