#pragma once
// Modules looked up by the full path they were loaded from, and their
// exports by name with the type the caller calls them through.

#include <windows.h>

#include <string>

// The module loaded from exactly this path, or null. Two modules named
// glide2x.dll are loaded side by side, so the name alone would not do.
HMODULE loadedModule(const std::string& path);

// A typed export of a loaded module, or null.
template <typename Function>
Function moduleFunction(HMODULE module, const char* name)
{
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// As moduleFunction, into `function`; a name not found is added to `missing`
// so one message can list every export a module lacks.
template <typename Function>
bool resolveExport(HMODULE module, const char* name, Function* function, std::string* missing)
{
    *function = moduleFunction<Function>(module, name);
    if (*function == nullptr) {
        *missing += std::string(" ") + name;
    }
    return *function != nullptr;
}
