#include "driver_binding.h"

#include <cstddef>
#include <cstring>

#include "binding_platform.h"
#include "own_module_mark.h"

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

// A copy of this DLL in a searched directory is known by the mark it carries,
// looked for in the file mapped as data so that its entry point never runs:
// loaded for real, the copy would search again and stack a second layer on
// the runtime. The look is always given back, because the answer may be a
// module already loaded with its count raised (Wine answers with this very
// module when the file is our own).
bool isOwnCopy(const char* path)
{
    HMODULE look = bindingPlatform.loadLibraryEx(path, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (look == nullptr) {
        return false;
    }
    bool marked = bindingPlatform.findResource(look, OWN_MODULE_MARK_NAME, RT_RCDATA) != nullptr;
    bindingPlatform.freeLibrary(look);
    return marked;
}

// Loads the runtime from one directory, storing the handle as soon as the
// load returns. The loader may still hand back this very module (a look that
// could not map the file); that reference is one beyond the application's
// and is given back at once, so the application's one FreeLibrary unloads us.
bool tryDirectory(DirectoryCall directoryCall, char (&path)[kPathBufferSize])
{
    driverBinding.driverModule = nullptr;
    if (!buildRuntimePath(directoryCall, path) || isOwnCopy(path)) {
        return false;
    }
    HMODULE loaded = bindingPlatform.loadLibrary(path);
    driverBinding.driverModule = loaded;
    if (loaded != nullptr && loaded == driverBinding.ownModule) {
        bindingPlatform.freeLibrary(loaded);
        driverBinding.driverModule = nullptr;
        return false;
    }
    return loaded != nullptr;
}

}  // namespace

bool locateDriver()
{
    char path[kPathBufferSize];
    if (tryDirectory(bindingPlatform.getWindowsDirectory, path)) {
        return true;
    }
    // A fruitless try holds nothing, so the next one simply starts afresh.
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
