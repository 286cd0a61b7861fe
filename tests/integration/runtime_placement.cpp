/*
 * Finds the test, build and system folders and puts copies of a chosen glide2x.dll into the system
 * ones. Callers remove old copies, place new ones, load, then unload before removing again, since
 * a loaded DLL file cannot be deleted. Modules are looked up by full path because several files
 * named glide2x.dll may be loaded at once.
 */
#include "runtime_placement.h"

#include "standin_control.h"

namespace {

std::string testFolder()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string text(path, length);
    return text.substr(0, text.find_last_of('\\'));
}

// The test executable lives in <build>\tests\<target>; the stand-ins in <build>\standin.
std::string standinBuild(const char* variantFolder)
{
    std::string tests = testFolder();
    std::string build = tests.substr(0, tests.find_last_of('\\'));
    build = build.substr(0, build.find_last_of('\\'));
    return build + "\\standin" + variantFolder + "\\glide2x.dll";
}

std::string sourceOf(Runtime runtime)
{
    switch (runtime) {
    case Runtime::Standin:
        return standinBuild("");
    case Runtime::StandinWithoutHints:
        return standinBuild("\\without_hints");
    case Runtime::StandinWithoutDrawPoint3dfLoad:
        return standinBuild("\\without_drawpoint_3dfload");
    case Runtime::OurModule:
        return libraryPath(Folder::BesideTest);
    case Runtime::None:
        break;
    }
    return "";
}

}  // namespace

std::string folderPath(Folder folder)
{
    char path[MAX_PATH];
    switch (folder) {
    case Folder::Windows:
        return std::string(path, GetWindowsDirectoryA(path, sizeof path));
    case Folder::System:
        return std::string(path, GetSystemDirectoryA(path, sizeof path));
    case Folder::BesideTest:
        return testFolder();
    }
    return "";
}

std::string libraryPath(Folder folder)
{
    return folderPath(folder) + "\\glide2x.dll";
}

bool placeRuntime(Folder folder, Runtime runtime, std::string* failure)
{
    // Nothing is copied and nothing is removed, so a file placed earlier stays unless
    // removePlacedRuntimes ran first.
    if (runtime == Runtime::None) {
        return true;
    }
    std::string source = sourceOf(runtime);
    std::string target = libraryPath(folder);
    if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
        *failure = "cannot copy " + source + " to " + target + ", error " + std::to_string(GetLastError());
        return false;
    }
    return true;
}

void removePlacedRuntimes()
{
    // Results are ignored, as the files are often absent. The DLL beside the test is left alone.
    DeleteFileA(libraryPath(Folder::Windows).c_str());
    DeleteFileA(libraryPath(Folder::System).c_str());
}

HMODULE loadedModule(const std::string& path)
{
    // Adds no reference, so asking does not keep the module loaded.
    return GetModuleHandleA(path.c_str());
}

bool unloadCompletely(const std::string& path)
{
    // Each FreeLibrary drops one reference. The limit of 8 ends the loop for a module that never
    // goes away, and the last look then reports false.
    for (int attempt = 0; attempt < 8; ++attempt) {
        HMODULE module = loadedModule(path);
        if (module == nullptr) {
            return true;
        }
        FreeLibrary(module);
    }
    return loadedModule(path) == nullptr;
}

std::string standinState()
{
    char value[32] = "";
    DWORD length = GetEnvironmentVariableA(kStandinStateVariable, value, sizeof value);
    // An unset variable gives length 0 and so an empty text. A value too long for the buffer gives
    // the size needed, which also ends as empty.
    return length < sizeof value ? std::string(value, length) : std::string();
}

void clearStandinState()
{
    SetEnvironmentVariableA(kStandinStateVariable, nullptr);
}
