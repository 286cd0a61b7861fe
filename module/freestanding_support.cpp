// The little the compiler expects from a C runtime, which the shipped DLL
// does not link: GCC turns the larger structure copies into memcpy calls.
// Anything else it comes to need fails the link, as nothing else is there.

#include <cstddef>

extern "C" void* memcpy(void* destination, const void* source, std::size_t count)
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
    }
    return destination;
}
