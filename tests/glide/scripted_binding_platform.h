#pragma once
// A stand-in for the Windows calls of the binding: directory names, load
// results, files present and missing entries are scripted, and every call
// but GetLastError is written to one event list, so a test can compare the
// whole sequence at once. Each scripted call leaves its own last error, as
// the real ones may, so a late read of a load's error shows.

#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "binding_platform.h"

struct DirectoryScript {
    std::string name;
    bool fails;  // the call returns 0 and writes nothing
};

struct PlatformScript {
    DirectoryScript windowsDirectory;
    DirectoryScript systemDirectory;
    std::map<std::string, HMODULE> loads;  // path -> handle; other paths give null
    // path -> what mapping it as a data file gives; other paths give null
    std::map<std::string, HMODULE> dataFiles;
    std::set<HMODULE> markedModules;        // modules that carry our own DLL's mark
    std::set<std::string> missingEntries;   // decorated names GetProcAddress does not find
    // path -> the error of a file that is there but does not load
    std::map<std::string, DWORD> refusedLoads;
    std::set<std::string> folders;  // paths that name a directory, not a file
};

extern PlatformScript platformScript;
extern std::vector<std::string> platformEvents;

// The address the scripted GetProcAddress gives for a row: distinct per row
// and per module, so a slot filled from the wrong row or module shows.
void* scriptedEntryAddress(HMODULE module, int index);

// Texts of the events, as the scripted calls write them.
std::string windowsDirectoryEvent();
std::string systemDirectoryEvent();
std::string loadEvent(const std::string& path);
std::string dataFileLoadEvent(const std::string& path, DWORD flags = LOAD_LIBRARY_AS_DATAFILE);
std::string markSearchEvent(HMODULE module);
std::string lookupEvent(HMODULE module, const char* decoratedName);
std::string freeEvent(HMODULE module);
std::string fileAttributesEvent(const std::string& path);
std::string disableThreadCallsEvent(HMODULE module);
std::string messageBoxEvent(HWND owner, const std::string& text, const std::string& caption, UINT style);

// Replaces bindingPlatform with the scripted calls for the life of the
// object, and puts the real ones back afterwards.
struct ScopedScriptedPlatform {
    ScopedScriptedPlatform();
    ~ScopedScriptedPlatform();
    BindingPlatform saved;
};
