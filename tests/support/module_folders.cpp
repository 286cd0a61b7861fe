#include "module_folders.h"

#include <windows.h>

std::string executableFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string full(path, length);
    return full.substr(0, full.find_last_of("\\/"));
}

std::string windowsDirectory()
{
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    // A length as large as the buffer is the size it would need, not a name.
    return length < sizeof folder ? std::string(folder, length) : std::string();
}

std::string systemDirectory()
{
    char folder[MAX_PATH];
    UINT length = GetSystemDirectoryA(folder, sizeof folder);
    return length < sizeof folder ? std::string(folder, length) : std::string();
}

std::string glideLibraryIn(const std::string& folder)
{
    return folder + "\\glide2x.dll";
}
