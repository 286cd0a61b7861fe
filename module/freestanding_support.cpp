// The little the compiler expects from a C runtime, which the shipped DLL
// does not link. GCC may turn a structure copy or a zeroing loop into a
// call of these two.

#include <cstddef>

extern "C" void* memset(void* destination, int value, std::size_t count)
{
    auto* bytes = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i < count; ++i) {
        bytes[i] = static_cast<unsigned char>(value);
    }
    return destination;
}

extern "C" void* memcpy(void* destination, const void* source, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return destination;
}
