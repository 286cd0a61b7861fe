#include "runtime_placement.h"

#include "module_folders.h"
#include "module_lookup.h"
#include "runtime_install.h"
#include "standin_control.h"

namespace {

// The test executable lives in <build>\tests\<target>; the stand-ins in
// <build>\standin, the other runtime files in <build>\tests.
std::string builtRuntime(const char* folderInBuild)
{
    std::string tests = executableFolder();
    // Two levels are cut off: from C:\b\tests\binding the first cut leaves C:\b\tests and the
    // second C:\b, so "standin" gives C:\b\standin\glide2x.dll.
    std::string build = tests.substr(0, tests.find_last_of('\\'));
    build = build.substr(0, build.find_last_of('\\'));
    return build + "\\" + folderInBuild + "\\glide2x.dll";
}

}  // namespace

std::string runtimeFile(Runtime runtime)
{
    switch (runtime) {
    case Runtime::Standin:
        return builtRuntime("standin");
    case Runtime::StandinWithoutHints:
        return builtRuntime("standin\\without_hints");
    case Runtime::StandinWithoutDrawPoint3dfLoad:
        return builtRuntime("standin\\without_drawpoint_3dfload");
    case Runtime::StandinWithoutOptional:
        return builtRuntime("standin\\without_optional");
    case Runtime::RefusingRuntime:
        return builtRuntime("tests\\refusing_runtime");
    case Runtime::NotAnImage:
        return builtRuntime("tests\\not_an_image");
    case Runtime::OurModule:
        return libraryPath(Folder::BesideTest);
    case Runtime::None:
        break;
    }
    return "";
}

std::string folderPath(Folder folder)
{
    switch (folder) {
    case Folder::Windows:
        return windowsDirectory();
    case Folder::System:
        return systemDirectory();
    case Folder::BesideTest:
        return executableFolder();
    }
    return "";
}

std::string libraryPath(Folder folder)
{
    return glideLibraryIn(folderPath(folder));
}

bool placeRuntime(Folder folder, Runtime runtime, std::string* failure)
{
    // Placing nothing counts as success, and a file already in the folder stays there.
    if (runtime == Runtime::None) {
        return true;
    }
    return installRuntime(runtimeFile(runtime), folderPath(folder), failure);
}

void removePlacedRuntimes()
{
    // Both folders are cleared whichever was used, so a case need not remember where it placed a
    // runtime.
    uninstallRuntime(folderPath(Folder::Windows));
    uninstallRuntime(folderPath(Folder::System));
}

std::string standinState()
{
    char value[32] = "";
    DWORD length = GetEnvironmentVariableA(kStandinStateVariable, value, sizeof value);
    // An unset variable gives length 0, and one too long gives the size needed: 40 characters
    // return 41, which is not below 32. Both end as an empty string.
    return length < sizeof value ? std::string(value, length) : std::string();
}

void clearStandinState()
{
    SetEnvironmentVariableA(kStandinStateVariable, nullptr);
}
