#include "driver_binding.h"

#include <cstddef>
#include <cstring>

#include "binding_platform.h"

static_assert(offsetof(DriverBinding, table) == 0, "thunks address the table at the record's start");

extern "C" {
DriverBinding driverBinding;
}

const char kLoadErrorCaption[] = "Error loading Velvanta";
const char kDriverNotFoundText[] = "glide2x.dll not found in windows or system directories.";

namespace {

constexpr UINT kPathBufferSize = 512;
constexpr char kRuntimeFileName[] = "\\glide2x.dll";

using DirectoryCall = UINT(WINAPI*)(LPSTR, UINT);

// Builds "<directory>\glide2x.dll" in the buffer. A failed directory call, or
// a name too long to take the file name and its zero, means no runtime there.
bool buildRuntimePath(DirectoryCall directoryCall, char (&path)[kPathBufferSize])
{
    UINT length = directoryCall(path, kPathBufferSize - 1);
    if (length == 0 || length + sizeof kRuntimeFileName > kPathBufferSize) {
        return false;
    }
    std::memcpy(path + length, kRuntimeFileName, sizeof kRuntimeFileName);
    return true;
}

bool isRuntime(HMODULE module)
{
    return module != nullptr && module != driverBinding.ownModule;
}

// Loads the runtime from one directory; the handle is kept whatever the load gave.
bool tryDirectory(DirectoryCall directoryCall, char (&path)[kPathBufferSize])
{
    if (!buildRuntimePath(directoryCall, path)) {
        driverBinding.driverModule = nullptr;
        return false;
    }
    driverBinding.driverModule = bindingPlatform.loadLibrary(path);
    return isRuntime(driverBinding.driverModule);
}

}  // namespace

bool locateDriver()
{
    char path[kPathBufferSize];
    if (tryDirectory(bindingPlatform.getWindowsDirectory, path)) {
        return true;
    }
    // A null first result needs no freeing, and our own handle must not be freed.
    return tryDirectory(bindingPlatform.getSystemDirectory, path);
}

bool bindDriver()
{
    if (!locateDriver()) {
        bindingPlatform.messageBox(nullptr, kDriverNotFoundText, kLoadErrorCaption, kLoadErrorStyle);
        return false;
    }
    for (const GlideEntry& entry : kEntryList) {
        FARPROC address = bindingPlatform.getProcAddress(driverBinding.driverModule, entry.decoratedName);
        driverBinding.table[entry.position - 1] = reinterpret_cast<void*>(address);
        if (address == nullptr) {
            bindingPlatform.freeLibrary(driverBinding.driverModule);
            driverBinding.driverModule = nullptr;
            EntryText text = loadFailureText(entry);
            bindingPlatform.messageBox(nullptr, text.characters, kLoadErrorCaption, kLoadErrorStyle);
            return false;
        }
    }
    return true;
}

void releaseDriver()
{
    if (driverBinding.driverModule != nullptr) {
        bindingPlatform.freeLibrary(driverBinding.driverModule);
    }
    driverBinding.driverModule = nullptr;
}
