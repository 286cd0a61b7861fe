#include "ours_with_standin.h"

#include "module_folders.h"
#include "module_lookup.h"
#include "runtime_install.h"

std::string loadOursWithStandin(HMODULE* ours, HMODULE* standin)
{
    *ours = nullptr;
    *standin = nullptr;
    std::string here = executableFolder();
    std::string failure;
    if (!installRuntime(here + "\\runtime\\glide2x.dll", windowsDirectory(), &failure)) {
        return failure;
    }
    std::string standinPath = glideLibraryIn(windowsDirectory());
    std::string oursPath = glideLibraryIn(here);
    *ours = LoadLibraryA(oursPath.c_str());
    if (*ours == nullptr) {
        return "cannot load " + oursPath;
    }
    *standin = loadedModule(standinPath);
    if (*standin == nullptr || *standin == *ours) {
        return "our DLL did not load the stand-in from " + standinPath;
    }
    return "";
}

void unloadOursWithStandin(HMODULE ours)
{
    // Our DLL goes first, because a file still mapped as a module cannot be deleted.
    if (ours != nullptr) {
        FreeLibrary(ours);
    }
    uninstallRuntime(windowsDirectory());
}
