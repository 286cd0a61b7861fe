#include "driver_binding.h"

#include <cstddef>
#include <cstring>

#include "binding_platform.h"
#include "message_text.h"
#include "own_module_mark.h"

static_assert(offsetof(DriverBinding, table) == 0, "thunks address the table at the record's start");

extern "C" {
DriverBinding driverBinding;
}

const char kLoadErrorCaption[] = "Error loading Velvanta";
const char kDriverNotFoundText[] = "glide2x.dll not found in windows or system directories.";

namespace {

constexpr char kRuntimeFileName[] = "\\glide2x.dll";

using DirectoryCall = UINT(WINAPI*)(LPSTR, UINT);

// Builds "<directory>\glide2x.dll" in the buffer and gives the directory
// name's length. A failed directory call, or a name too long to take the file
// name and its zero, gives 0: no runtime there.
UINT buildRuntimePath(DirectoryCall directoryCall, char (&path)[kPathBufferSize])
{
    UINT length = directoryCall(path, kPathBufferSize - 1);
    if (length == 0 || length + sizeof kRuntimeFileName > kPathBufferSize) {
        return 0;
    }
    std::memcpy(path + length, kRuntimeFileName, sizeof kRuntimeFileName);
    return length;
}

// A file (not a folder) of that name, whether or not it would load.
bool isPresentFile(const char* path)
{
    DWORD attributes = bindingPlatform.getFileAttributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// A load that failed on a file that is there is worth telling the player
// about: the runtime's own start-up refused (no board found) or a DLL it
// needs is missing. The error is read before any other call can change it.
void noteFailedLoad(const char* path, UINT directoryLength, RefusedLoad& refused)
{
    DWORD error = bindingPlatform.getLastError();
    if (!isPresentFile(path)) {
        return;
    }
    refused.happened = true;
    refused.error = error;
    std::memcpy(refused.directory, path, directoryLength);
    refused.directory[directoryLength] = '\0';
}

// "glide2x.dll in C:\WINDOWS\SYSTEM could not be loaded (error 1114). ..."
void showRefusedLoadBox(const RefusedLoad& refused)
{
    char text[kPathBufferSize + 96];
    MessageWriter writer = startMessage(text, sizeof text);
    appendText(writer, "glide2x.dll in ");
    appendText(writer, refused.directory);
    appendText(writer, " could not be loaded (error ");
    appendDecimal(writer, refused.error);
    appendText(writer, "). The 3D board or its driver may be missing.");
    bindingPlatform.messageBox(nullptr, text, kLoadErrorCaption, kLoadErrorStyle);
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
bool tryDirectory(DirectoryCall directoryCall, char (&path)[kPathBufferSize], RefusedLoad& refused)
{
    driverBinding.driverModule = nullptr;
    UINT directoryLength = buildRuntimePath(directoryCall, path);
    if (directoryLength == 0 || isOwnCopy(path)) {
        return false;
    }
    HMODULE loaded = bindingPlatform.loadLibrary(path);
    driverBinding.driverModule = loaded;
    if (loaded == nullptr) {
        noteFailedLoad(path, directoryLength, refused);
        return false;
    }
    if (loaded == driverBinding.ownModule) {
        bindingPlatform.freeLibrary(loaded);
        driverBinding.driverModule = nullptr;
        return false;
    }
    return true;
}

}  // namespace

bool locateDriver(RefusedLoad& refused)
{
    refused.happened = false;
    char path[kPathBufferSize];
    if (tryDirectory(bindingPlatform.getWindowsDirectory, path, refused)) {
        return true;
    }
    // A fruitless try holds nothing, so the next one simply starts afresh.
    return tryDirectory(bindingPlatform.getSystemDirectory, path, refused);
}

bool bindDriver()
{
    RefusedLoad refused;
    if (!locateDriver(refused)) {
        if (refused.happened) {
            showRefusedLoadBox(refused);
        } else {
            bindingPlatform.messageBox(nullptr, kDriverNotFoundText, kLoadErrorCaption, kLoadErrorStyle);
        }
        return false;
    }
    for (const GlideEntry& entry : kEntryList) {
        FARPROC address = bindingPlatform.getProcAddress(driverBinding.driverModule, entry.decoratedName);
        driverBinding.table[entry.position - 1] = reinterpret_cast<void*>(address);
        if (address == nullptr && entry.handling != Handling::Optional) {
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
