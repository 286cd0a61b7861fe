#include "runtime_install.h"

#include <windows.h>

#include "module_folders.h"

bool installRuntime(const std::string& source, const std::string& folder, std::string* failure)
{
    // An empty folder would put the copy at the root of the drive.
    const std::string target = glideLibraryIn(folder);
    if (folder.empty() || !CopyFileA(source.c_str(), target.c_str(), FALSE)) {
        *failure = "cannot copy " + source + " to " + target + ", error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

void uninstallRuntime(const std::string& folder)
{
    if (!folder.empty()) {
        DeleteFileA(glideLibraryIn(folder).c_str());
    }
}
