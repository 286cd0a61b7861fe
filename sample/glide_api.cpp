/*
 * Loads the DLL and fills a structure of typed function pointers by decorated name. Loading is all
 * or nothing: one missing entry unloads the module and clears the structure again.
 */
#include "glide_api.h"

namespace {

// Assigns a bound address to a typed pointer; one place for the cast.
template <typename Function>
bool bind(HMODULE module, const char* decoratedName, Function& entry, const char*& failure) {
    // The cast checks nothing, so the pointer's type must agree with the decorated name, whose
    // number is the argument bytes: seven words make the 28 of grSstWinOpen.
    entry = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, decoratedName)));
    if (entry == nullptr) {
        failure = decoratedName;
        return false;
    }
    return true;
}

}  // namespace

bool loadGlide(GlideApi& api, const char*& failure) {
    api = GlideApi{};
    api.module = LoadLibraryA("glide2x.dll");
    if (api.module == nullptr) {
        failure = "glide2x.dll";
        return false;
    }
    HMODULE m = api.module;
    // The chain stops at the first entry that is not found, so the failure names that one; on
    // success it is left untouched.
    const bool bound = bind(m, "_grGlideInit@0", api.grGlideInit, failure) &&
                       bind(m, "_grGlideShutdown@0", api.grGlideShutdown, failure) &&
                       bind(m, "_grSstSelect@4", api.grSstSelect, failure) &&
                       bind(m, "_grSstWinOpen@28", api.grSstWinOpen, failure) &&
                       bind(m, "_grSstWinClose@0", api.grSstWinClose, failure) &&
                       bind(m, "_grSstControl@4", api.grSstControl, failure) &&
                       bind(m, "_grColorCombine@20", api.grColorCombine, failure) &&
                       bind(m, "_grBufferClear@12", api.grBufferClear, failure) &&
                       bind(m, "_grDrawTriangle@12", api.grDrawTriangle, failure) &&
                       bind(m, "_grBufferSwap@4", api.grBufferSwap, failure);
    if (!bound) {
        unloadGlide(api);
    }
    return bound;
}

void unloadGlide(GlideApi& api) {
    if (api.module != nullptr) {
        FreeLibrary(api.module);
    }
    // The pointers lead into the released module, so they are cleared with it; a second call then
    // finds no module and frees nothing.
    api = GlideApi{};
}
