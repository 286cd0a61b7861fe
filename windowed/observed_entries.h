#pragma once
// Entries that reach the runtime unchanged and whose calls the windowed
// output takes note of: which board the application drives and the gamma
// it asks for.

#include <cstdint>

extern "C" {
// The value is a float's bits; it is handed on as that word, never loaded
// as a float, which would quiet a signalling NaN.
void __stdcall grGammaCorrectionValue(std::uint32_t valueBits) asm("__grGammaCorrectionValue@4");
std::uint32_t __stdcall grSstQueryHardware(void* configuration) asm("__grSstQueryHardware@4");
void __stdcall grSstSelect(std::uint32_t board) asm("__grSstSelect@4");
}
