// Run by the process-exit test as a process of its own: loads our DLL over
// the stand-in in the Windows directory, points our DLL's FreeLibrary import
// at a recorder, and notes in the file named by its argument each time our
// DLL frees the stand-in or WINMM. After each load a windowed session opens
// and closes, which leaves WINMM loaded for the next. It unloads our DLL
// once (which must free both), loads it again and ends the process with it
// loaded (which must free neither). Exit code 0 when both loads and
// sessions worked.

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "hidden_window.h"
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

bool isWinmm(HMODULE module)
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(module, path, sizeof path);
    const char name[] = "\\winmm.dll";
    return length >= sizeof name - 1 && lstrcmpiA(path + length - (sizeof name - 1), name) == 0;
}

BOOL WINAPI recordFreeLibrary(HMODULE module)
{
    if (module == standin) {
        note("runtime freed\n");
    }
    if (isWinmm(module)) {
        note("WINMM freed\n");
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

bool windowedSession(HMODULE ours, HWND window)
{
    using OpenFunction = std::uint32_t(__stdcall*)(std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t,
                                                   std::uint32_t, std::uint32_t, std::uint32_t);
    auto open = moduleFunction<OpenFunction>(ours, "_grSstWinOpen@28");
    auto close = moduleFunction<void(__stdcall*)()>(ours, "_grSstWinClose@0");
    if (open == nullptr || close == nullptr ||
        open(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)), 7, 0, 2, 0, 2, 1) != 1) {
        return false;
    }
    close();
    return true;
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
    HWND window = createHiddenWindow();
    HMODULE ours = loadWatched();
    if (ours == nullptr || !windowedSession(ours, window)) {
        return 1;
    }
    note("unloading\n");
    FreeLibrary(ours);
    ours = loadWatched();
    if (ours == nullptr || !windowedSession(ours, window)) {
        return 1;
    }
    note("exiting\n");
    // The file is left open: anything our DLL does at exit is still noted.
    ExitProcess(0);
}
