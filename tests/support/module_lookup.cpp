/*
 * Finds a module that is already loaded, without adding a reference to it.
 */
#include "module_lookup.h"

HMODULE loadedModule(const std::string& path)
{
    return GetModuleHandleA(path.c_str());
}
