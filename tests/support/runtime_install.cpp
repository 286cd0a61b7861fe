#include "runtime_install.h"

#include <windows.h>

#include <vector>

#include "module_folders.h"

namespace {

using UnixFileNameFunction = char*(__cdecl*)(const WCHAR* dosName);

// Where Windows folders are under Wine; empty on Windows itself, which has no such call.
std::string unixPathOf(const std::string& folder)
{
    auto unixFileName = reinterpret_cast<UnixFileNameFunction>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (unixFileName == nullptr || folder.empty()) {
        return "";
    }
    std::vector<WCHAR> wide(folder.size() + 1);
    MultiByteToWideChar(CP_ACP, 0, folder.c_str(), -1, wide.data(), static_cast<int>(wide.size()));
    char* unixName = unixFileName(wide.data());
    if (unixName == nullptr) {
        return "";
    }
    std::string path = unixName;
    HeapFree(GetProcessHeap(), 0, unixName);
    return path;
}

}  // namespace

// The tests overwrite and delete glide2x.dll in the Windows and System
// directories; on a real Windows, or in someone's own Wine prefix, that would
// be a user's runtime. So they touch only the prefix the build tree made.
bool isInBuildWinePrefix(const std::string& folder)
{
    const std::string prefix = GLIDE_BUILD_WINE_PREFIX "/";
    return unixPathOf(folder).compare(0, prefix.size(), prefix) == 0;
}

bool installRuntime(const std::string& source, const std::string& folder, std::string* failure)
{
    if (!isInBuildWinePrefix(folder)) {
        *failure = "refusing to place a runtime in \"" + folder + "\": not inside the Wine prefix " +
                   GLIDE_BUILD_WINE_PREFIX " of the build tree";
        return false;
    }
    const std::string target = glideLibraryIn(folder);
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
        *failure = "cannot copy " + source + " to " + target + ", error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

void uninstallRuntime(const std::string& folder)
{
    if (isInBuildWinePrefix(folder)) {
        DeleteFileA(glideLibraryIn(folder).c_str());
    }
}
