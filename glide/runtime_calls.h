#pragma once
// The runtime entries the DLL calls by name, or stands in front of with
// exports of its own, with each signature written here once. Our own
// exports of these entries are declared with the same types, so the
// compiler holds their definitions to them, and every signature's argument
// bytes are checked against the entry list's row, the bytes its decorated
// name carries.

#include <cstdint>

#include "driver_binding.h"

template <typename Signature>
struct ArgumentWordBytes;

template <typename Result, typename... Words>
struct ArgumentWordBytes<Result __stdcall(Words...)> {
    static constexpr int value = 4 * static_cast<int>(sizeof...(Words));
};

template <int Index>
struct RuntimeSignature;

#define GLIDE_RUNTIME_SIGNATURE(name, ...)                                                       \
    template <>                                                                                  \
    struct RuntimeSignature<EntryIndex::name> {                                                  \
        using Type = __VA_ARGS__;                                                                \
    };                                                                                           \
    static_assert(ArgumentWordBytes<RuntimeSignature<EntryIndex::name>::Type>::value ==          \
                      kArgumentBytes[EntryIndex::name],                                          \
                  #name ": the signature's argument bytes differ from the entry list's row");

GLIDE_RUNTIME_SIGNATURE(grSstWinOpen,
                        std::uint32_t __stdcall(std::uint32_t window, std::uint32_t resolution,
                                                std::uint32_t refresh, std::uint32_t colourFormat,
                                                std::uint32_t originLocation, std::uint32_t colourBuffers,
                                                std::uint32_t auxiliaryBuffers))
GLIDE_RUNTIME_SIGNATURE(grSstScreenWidth, std::uint32_t __stdcall())
GLIDE_RUNTIME_SIGNATURE(grSstScreenHeight, std::uint32_t __stdcall())
GLIDE_RUNTIME_SIGNATURE(grSstControl, std::uint32_t __stdcall(std::uint32_t code))
GLIDE_RUNTIME_SIGNATURE(grRenderBuffer, void __stdcall(std::uint32_t buffer))
GLIDE_RUNTIME_SIGNATURE(grSstWinClose, void __stdcall())
GLIDE_RUNTIME_SIGNATURE(grLfbReadRegion,
                        std::uint32_t __stdcall(std::uint32_t buffer, std::uint32_t x, std::uint32_t y,
                                                std::uint32_t width, std::uint32_t height, std::uint32_t stride,
                                                void* destination))
GLIDE_RUNTIME_SIGNATURE(grLfbWriteRegion,
                        std::uint32_t __stdcall(std::uint32_t buffer, std::uint32_t x, std::uint32_t y,
                                                std::uint32_t sourceFormat, std::uint32_t width, std::uint32_t height,
                                                std::uint32_t stride, const void* source))
GLIDE_RUNTIME_SIGNATURE(grLfbWriteColorFormat, void __stdcall(std::uint32_t colourFormat))
GLIDE_RUNTIME_SIGNATURE(grLfbWriteColorSwizzle, void __stdcall(std::uint32_t swizzleBytes, std::uint32_t swapWords))
// The lock's information is the runtime's record of words: its size, the
// buffer's address, its stride in bytes, the write mode and the origin.
GLIDE_RUNTIME_SIGNATURE(grLfbLock,
                        std::uint32_t __stdcall(std::uint32_t lockType, std::uint32_t buffer, std::uint32_t writeMode,
                                                std::uint32_t origin, std::uint32_t pixelPipeline, void* information))
GLIDE_RUNTIME_SIGNATURE(grLfbUnlock, std::uint32_t __stdcall(std::uint32_t lockType, std::uint32_t buffer))
GLIDE_RUNTIME_SIGNATURE(grBufferSwap, void __stdcall(std::uint32_t swapInterval))
// The value is a float's bits, handed on as that word: loaded as a float it
// would have a signalling NaN quieted.
GLIDE_RUNTIME_SIGNATURE(grGammaCorrectionValue, void __stdcall(std::uint32_t valueBits))
GLIDE_RUNTIME_SIGNATURE(grSstQueryHardware, std::uint32_t __stdcall(void* configuration))
GLIDE_RUNTIME_SIGNATURE(grSstSelect, void __stdcall(std::uint32_t board))
GLIDE_RUNTIME_SIGNATURE(grGlideShutdown, void __stdcall())

#undef GLIDE_RUNTIME_SIGNATURE

template <int Index>
using EntrySignature = typename RuntimeSignature<Index>::Type;

// The runtime's entry in the slot, typed by its signature. Only entries
// written above have one, so a call into any other fails to compile.
template <int Index>
inline EntrySignature<Index>* runtimeEntry()
{
    return reinterpret_cast<EntrySignature<Index>*>(driverBinding.table[Index]);
}
