// Run by the process-exit test as a process of its own: loads our DLL over
// the stand-in in the Windows directory, points our DLL's FreeLibrary import
// at a recorder, and notes in the file named by its argument each time our
// DLL frees the stand-in. It unloads our DLL once (which must free the
// runtime), loads it again and ends the process with it loaded (which must
// not). Exit code 0 when both loads worked.

#include <windows.h>

#include <cstring>

#include "import_redirect.h"
#include "module_folders.h"
#include "module_lookup.h"

namespace {

HANDLE noteFile;
HMODULE standin;
decltype(&FreeLibrary) realFreeLibrary;

void note(const char* text)
{
    DWORD written = 0;
    WriteFile(noteFile, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

BOOL WINAPI recordFreeLibrary(HMODULE module)
{
    if (module == standin) {
        note("runtime freed\n");
    }
    return realFreeLibrary(module);
}

// Our DLL loaded with its FreeLibrary watched; null when it did not load.
HMODULE loadWatched()
{
    HMODULE ours = LoadLibraryA(glideLibraryIn(executableFolder()).c_str());
    standin = loadedModule(glideLibraryIn(windowsDirectory()));
    if (ours == nullptr || standin == nullptr) {
        return nullptr;
    }
    realFreeLibrary = reinterpret_cast<decltype(&FreeLibrary)>(
        redirectImport(ours, "kernel32.dll", "FreeLibrary", reinterpret_cast<void*>(&recordFreeLibrary)));
    return realFreeLibrary != nullptr ? ours : nullptr;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        return 2;
    }
    noteFile = CreateFileA(argv[1], GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (noteFile == INVALID_HANDLE_VALUE) {
        return 2;
    }
    HMODULE ours = loadWatched();
    if (ours == nullptr) {
        return 1;
    }
    note("unloading\n");
    FreeLibrary(ours);
    if (loadWatched() == nullptr) {
        return 1;
    }
    note("exiting\n");
    // The file is left open: anything our DLL does at exit is still noted.
    ExitProcess(0);
}
