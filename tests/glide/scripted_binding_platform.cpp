/*
 * Answers the binding's Windows calls from a script and writes down what was asked.
 * ScopedScriptedPlatform empties the shared script, event list and last error, then installs the
 * functions here in bindingPlatform; a test fills platformScript after that, runs the binding and
 * compares platformEvents with texts from the event builders at the end. Script, events and last
 * error are globals, so a script filled before the object is made is lost.
 */
#include "scripted_binding_platform.h"

#include <cstdio>
#include <cstring>

#include "entry_table.h"
#include "own_module_mark.h"

PlatformScript platformScript;
std::vector<std::string> platformEvents;

namespace {

// Set by a failed scripted load and by every attribute query. A successful load leaves it as it
// was.
DWORD scriptedLastError;

// GetFileAttributesA may leave anything behind; a value no load gives.
constexpr DWORD kErrorLeftByAttributes = 0xDEADu;

// The recorded events and the expected ones both format handles here, so they match whatever form
// %p takes.
std::string handleText(const void* handle)
{
    char text[16];
    std::snprintf(text, sizeof text, "%p", handle);
    return text;
}

// Behaves as GetWindowsDirectoryA does: the name and its zero when they fit
// in the buffer, else only the size the buffer would need.
UINT answerDirectory(const DirectoryScript& script, LPSTR buffer, UINT size)
{
    if (script.fails) {
        return 0;
    }
    UINT length = static_cast<UINT>(script.name.size());
    // The comparison is >= because the closing zero needs room too. A name of 10 characters with
    // size 10 gives 11 and leaves the buffer alone; with size 11 it copies 11 bytes and gives 10.
    if (length >= size) {
        return length + 1;
    }
    std::memcpy(buffer, script.name.c_str(), length + 1);
    return length;
}

UINT WINAPI scriptedWindowsDirectory(LPSTR buffer, UINT size)
{
    platformEvents.push_back("GetWindowsDirectoryA size " + std::to_string(size));
    return answerDirectory(platformScript.windowsDirectory, buffer, size);
}

UINT WINAPI scriptedSystemDirectory(LPSTR buffer, UINT size)
{
    platformEvents.push_back("GetSystemDirectoryA size " + std::to_string(size));
    return answerDirectory(platformScript.systemDirectory, buffer, size);
}

HMODULE WINAPI scriptedLoadLibrary(LPCSTR path)
{
    platformEvents.push_back(loadEvent(path));
    // Refusals are looked up before loads, so a path scripted in both is refused with its own
    // error. Paths are compared byte for byte, case included.
    auto refused = platformScript.refusedLoads.find(path);
    if (refused != platformScript.refusedLoads.end()) {
        scriptedLastError = refused->second;
        return nullptr;
    }
    auto found = platformScript.loads.find(path);
    if (found == platformScript.loads.end()) {
        scriptedLastError = ERROR_MOD_NOT_FOUND;
        return nullptr;
    }
    return found->second;
}

// A path is a file when it loads, maps as data or is a file that refuses to load.
DWORD WINAPI scriptedGetFileAttributes(LPCSTR path)
{
    platformEvents.push_back(fileAttributesEvent(path));
    // Set before any answer, so even a query that finds the file overwrites the error of an
    // earlier load. A binding that reports a load error must have read it before it asks for
    // attributes.
    scriptedLastError = kErrorLeftByAttributes;
    // Folders are tested first, so a path listed both as a folder and as a file counts as a
    // folder.
    if (platformScript.folders.count(path) != 0) {
        return FILE_ATTRIBUTE_DIRECTORY;
    }
    bool file = platformScript.loads.count(path) != 0 || platformScript.dataFiles.count(path) != 0 ||
                platformScript.refusedLoads.count(path) != 0;
    return file ? FILE_ATTRIBUTE_ARCHIVE : INVALID_FILE_ATTRIBUTES;
}

DWORD WINAPI scriptedGetLastError()
{
    // Writes no event, so a test's expected sequence need not say when the error was read.
    return scriptedLastError;
}

BOOL WINAPI scriptedDisableThreadLibraryCalls(HMODULE module)
{
    platformEvents.push_back(disableThreadCallsEvent(module));
    return TRUE;
}

// Only a look that maps the file as data and nothing more is answered.
HMODULE WINAPI scriptedLoadLibraryEx(LPCSTR path, HANDLE reserved, DWORD flags)
{
    // The suffix for a set reserved handle is added only here, not by the builder, so such a call
    // can never equal an expected event.
    platformEvents.push_back(dataFileLoadEvent(path, flags) + (reserved != nullptr ? " reserved set" : ""));
    auto found = platformScript.dataFiles.find(path);
    // The flags must be equal to LOAD_LIBRARY_AS_DATAFILE; the same flag combined with another one
    // gives null.
    if (found == platformScript.dataFiles.end() || reserved != nullptr || flags != LOAD_LIBRARY_AS_DATAFILE) {
        return nullptr;
    }
    return found->second;
}

// Finds a resource only where the mark is, by the mark's own name and type.
HRSRC WINAPI scriptedFindResource(HMODULE module, LPCSTR name, LPCSTR type)
{
    // IS_INTRESOURCE comes first because a name may be a small integer in pointer form, which
    // lstrcmpiA must not read as text. The type is compared as a pointer, since RT_RCDATA is such
    // an integer.
    bool isMark = !IS_INTRESOURCE(name) && lstrcmpiA(name, OWN_MODULE_MARK_NAME) == 0 && type == RT_RCDATA;
    std::string nameText = IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(name)) : name;
    std::string typeText = IS_INTRESOURCE(type) ? "#" + std::to_string(reinterpret_cast<UINT_PTR>(type)) : type;
    platformEvents.push_back("FindResourceA " + handleText(module) + " " + nameText + " type " + typeText);
    if (!isMark || platformScript.markedModules.count(module) == 0) {
        return nullptr;
    }
    // An address inside the module that is only good for a null check; there is no resource data
    // behind it.
    return reinterpret_cast<HRSRC>(reinterpret_cast<char*>(module) + 0x400);
}

FARPROC WINAPI scriptedGetProcAddress(HMODULE module, LPCSTR name)
{
    platformEvents.push_back(lookupEvent(module, name));
    // The name is read as text here and in the event, so a lookup by ordinal is not supported.
    if (platformScript.missingEntries.count(name) != 0) {
        return nullptr;
    }
    // Goes from the decorated name back to its row. A name that is in no row gives null, just like
    // a scripted missing entry.
    for (int index = 0; index < kEntryCount; ++index) {
        if (std::strcmp(kEntryList[index].decoratedName, name) == 0) {
            return reinterpret_cast<FARPROC>(scriptedEntryAddress(module, index));
        }
    }
    return nullptr;
}

BOOL WINAPI scriptedFreeLibrary(HMODULE module)
{
    platformEvents.push_back(freeEvent(module));
    return TRUE;
}

int WINAPI scriptedMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT style)
{
    platformEvents.push_back(messageBoxEvent(owner, text, caption, style));
    return IDOK;
}

}  // namespace

void* scriptedEntryAddress(HMODULE module, int index)
{
    // Rows lie 16 bytes apart from offset 0x1000, so row 2 of a module at 0x10000000 gives
    // 0x10001020. The address is for comparing, not for calling.
    return reinterpret_cast<char*>(module) + 0x1000 + 16 * index;
}

std::string windowsDirectoryEvent()
{
    // The buffer size is part of the text, so a binding that asks with any size but 511 fails the
    // comparison.
    return "GetWindowsDirectoryA size 511";
}

std::string systemDirectoryEvent()
{
    return "GetSystemDirectoryA size 511";
}

std::string loadEvent(const std::string& path)
{
    return "LoadLibraryA " + path;
}

std::string dataFileLoadEvent(const std::string& path, DWORD flags)
{
    char flagsText[16];
    // The default flag, LOAD_LIBRARY_AS_DATAFILE, has the value 2 and so prints as 0x2.
    std::snprintf(flagsText, sizeof flagsText, "0x%lx", static_cast<unsigned long>(flags));
    return "LoadLibraryExA " + path + " flags " + flagsText;
}

std::string markSearchEvent(HMODULE module)
{
    // Type #10 is how the scripted FindResourceA prints RT_RCDATA.
    return "FindResourceA " + handleText(module) + " " + OWN_MODULE_MARK_NAME + " type #10";
}

std::string lookupEvent(HMODULE module, const char* decoratedName)
{
    return "GetProcAddress " + handleText(module) + " " + decoratedName;
}

std::string freeEvent(HMODULE module)
{
    return "FreeLibrary " + handleText(module);
}

std::string fileAttributesEvent(const std::string& path)
{
    return "GetFileAttributesA " + path;
}

std::string disableThreadCallsEvent(HMODULE module)
{
    return "DisableThreadLibraryCalls " + handleText(module);
}

std::string messageBoxEvent(HWND owner, const std::string& text, const std::string& caption, UINT style)
{
    char styleText[16];
    std::snprintf(styleText, sizeof styleText, "0x%x", style);
    return "MessageBoxA owner " + handleText(owner) + " style " + styleText + " caption [" + caption +
           "] text [" + text + "]";
}

// The table in use is saved before the body replaces it. With nested objects the inner one gives
// back the outer one's functions, but the outer script and events are already cleared.
ScopedScriptedPlatform::ScopedScriptedPlatform() : saved(bindingPlatform)
{
    platformScript = PlatformScript{};
    platformEvents.clear();
    scriptedLastError = 0;
    // The initialisers go by position, so their order must follow the members of BindingPlatform.
    bindingPlatform = BindingPlatform{scriptedWindowsDirectory, scriptedSystemDirectory,  scriptedLoadLibrary,
                                      scriptedLoadLibraryEx,    scriptedFindResource,     scriptedGetProcAddress,
                                      scriptedFreeLibrary,      scriptedMessageBox,       scriptedGetFileAttributes,
                                      scriptedGetLastError,     scriptedDisableThreadLibraryCalls};
}

ScopedScriptedPlatform::~ScopedScriptedPlatform()
{
    // Only the call table is restored; the events can still be read after the object is gone.
    bindingPlatform = saved;
}
