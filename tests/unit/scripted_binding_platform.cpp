/*
 * Stands in for the system calls behind bindingPlatform, so a test decides what they answer and
 * reads back the order they came in. While a ScopedScriptedPlatform lives, a call lands in a
 * scripted function, which appends a line of text to platformEvents and then answers from
 * platformScript. The event builders are shared with the tests, so expected and recorded lines are
 * formatted by the same code. Construction clears the script and the events, so a test fills in
 * its script afterwards.
 */
#include "scripted_binding_platform.h"

#include <cstdio>
#include <cstring>

#include "entry_table.h"

PlatformScript platformScript;
std::vector<std::string> platformEvents;

namespace {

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
    // The zero needs room too: a name of 10 characters fits in a size of 11, while a size of 10
    // returns 11 and leaves the buffer untouched.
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
    // The path must match a scripted one character for character, case included; any other path
    // fails to load, as a missing library would.
    auto found = platformScript.loads.find(path);
    return found == platformScript.loads.end() ? nullptr : found->second;
}

FARPROC WINAPI scriptedGetProcAddress(HMODULE module, LPCSTR name)
{
    platformEvents.push_back(lookupEvent(module, name));
    // A name listed as missing is refused before the table is searched, for whichever module is
    // asked. The name must be a string, since an ordinal could not be compared or logged.
    if (platformScript.missingEntries.count(name) != 0) {
        return nullptr;
    }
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
    // Gives each table index an address of its own within a module: index 2 of a module at
    // 0x10000000 is 0x10001020. The addresses are for comparing; no code lies behind them.
    return reinterpret_cast<char*>(module) + 0x1000 + 16 * index;
}

std::string windowsDirectoryEvent()
{
    // The size is fixed text, so a caller that passes any other buffer size produces an event that
    // does not match.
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

std::string lookupEvent(HMODULE module, const char* decoratedName)
{
    return "GetProcAddress " + handleText(module) + " " + decoratedName;
}

std::string freeEvent(HMODULE module)
{
    return "FreeLibrary " + handleText(module);
}

std::string messageBoxEvent(HWND owner, const std::string& text, const std::string& caption, UINT style)
{
    char styleText[16];
    std::snprintf(styleText, sizeof styleText, "0x%x", style);
    return "MessageBoxA owner " + handleText(owner) + " style " + styleText + " caption [" + caption +
           "] text [" + text + "]";
}

// The member initializer saves the platform in use before the body replaces it; the destructor
// depends on that copy.
ScopedScriptedPlatform::ScopedScriptedPlatform() : saved(bindingPlatform)
{
    platformScript = PlatformScript{};
    platformEvents.clear();
    bindingPlatform = BindingPlatform{scriptedWindowsDirectory, scriptedSystemDirectory, scriptedLoadLibrary,
                                      scriptedGetProcAddress,   scriptedFreeLibrary,     scriptedMessageBox};
}

ScopedScriptedPlatform::~ScopedScriptedPlatform()
{
    // The script and the events are left alone, so the recorded calls can still be read after the
    // scope ends.
    bindingPlatform = saved;
}
