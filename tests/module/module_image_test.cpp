#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "entry_table.h"
#include "own_module_mark.h"
#include "pe_image.h"
#include "module_lookup.h"
#include "ordinal_order.h"
#include "runtime_placement.h"
#include "standin_controls.h"

namespace {

// Import tables may spell a module name in any case, while the keys of kAllowedImports are upper
// case. The cast keeps toupper from getting a negative value, for which it is undefined.
std::string upper(std::string text)
{
    for (char& c : text) {
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    }
    return text;
}

// The required entries keep ordinals 1..124, in the byte order of their
// names, whatever rows follow them; the optional ones take the ordinals after.
TEST(ModuleImage, ExportsExactlyTheDecoratedNamesInByteOrderWithOrdinalsFromOne)
{
    PeImage image = readPeImage(libraryPath(Folder::BesideTest));
    ASSERT_TRUE(image.valid) << image.failure;
    const PeExports& exports = image.exports;

    // Ordinal order and name order differ: _grParameterData@16 has ordinal 125, after
    // _guTexSource@4 with 124, yet it sorts before it by name. That is why the names are sorted
    // separately from the ordinals.
    const std::vector<std::string> byOrdinal = namesInOrdinalOrder();
    // The name table itself is in byte order of all the names.
    std::vector<std::string> expectedNames = byOrdinal;
    // The loader searches the name table by binary search in byte order, so a name out of place
    // might not be found. Upper case sorts before lower case, which puts _ConvertAndDownloadRle@64
    // ahead of every _gr name.
    std::sort(expectedNames.begin(), expectedNames.end(),
              [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; });
    std::map<std::string, std::uint32_t> expectedOrdinal;
    for (std::size_t index = 0; index < byOrdinal.size(); ++index) {
        // Ordinals start at 1, so index 0 becomes ordinal 1 and index 124 becomes 125.
        expectedOrdinal[byOrdinal[index]] = static_cast<std::uint32_t>(index + 1);
    }

    EXPECT_EQ(exports.moduleName, "glide2x.dll");
    EXPECT_EQ(exports.ordinalBase, 1u);
    // With as many address slots as names, and no two names sharing an ordinal, no slot is left
    // that can be reached only by number.
    EXPECT_EQ(exports.addressCount, static_cast<std::uint32_t>(kEntryCount)) << "an export by ordinal alone";
    // Must stop the test on a mismatch, because the loop below indexes expectedNames by the
    // position in the export table.
    ASSERT_EQ(exports.named.size(), expectedNames.size());
    for (std::size_t position = 0; position < exports.named.size(); ++position) {
        const NamedExport& named = exports.named[position];
        SCOPED_TRACE(named.name);
        EXPECT_EQ(named.name, expectedNames[position]);
        // An unexpected name is inserted here with ordinal 0, which no export has when the base is
        // 1, so it fails this check as well.
        EXPECT_EQ(named.ordinal, expectedOrdinal[named.name]);
        // In a PE file, an export address inside the export directory is not code but the text of
        // a forward to another DLL.
        bool forwarded = named.rva >= exports.directoryRva && named.rva < exports.directoryRva + exports.directorySize;
        EXPECT_FALSE(forwarded);
        // The end of a range is exclusive. An export that points at data lies in none of the
        // ranges and fails.
        bool inCode = std::any_of(image.codeRanges.begin(), image.codeRanges.end(),
                                  [&](const auto& range) { return named.rva >= range.first && named.rva < range.second; });
        EXPECT_TRUE(inCode) << "not bound to code of this module";
    }
    // From here on the expected names and numbers are written out, so a mistake in the entry list
    // that the computed expectations would share still shows.
    EXPECT_EQ(exports.named.front().name, "_ConvertAndDownloadRle@64");
    EXPECT_EQ(exports.named[1].name, "_grAADrawLine@8");
    EXPECT_EQ(exports.named.back().name, "_setConfig@4");

    std::set<std::uint32_t> addresses;
    std::map<std::uint32_t, std::string> nameOfOrdinal;
    for (const NamedExport& named : exports.named) {
        // The set keeps equal addresses once, so two names bound to one function make it smaller
        // than the name table.
        addresses.insert(named.rva);
        nameOfOrdinal[named.ordinal] = named.name;
    }
    // 124 required entries and 37 optional ones, which take ordinals 125 to 161.
    EXPECT_EQ(exports.named.size(), 161u);
    EXPECT_EQ(nameOfOrdinal[1], "_ConvertAndDownloadRle@64");
    EXPECT_EQ(nameOfOrdinal[124], "_guTexSource@4");
    EXPECT_EQ(nameOfOrdinal[125], "_grParameterData@16");
    EXPECT_EQ(nameOfOrdinal[161], "_setConfig@4");
    EXPECT_EQ(addresses.size(), exports.named.size()) << "two names share one function";
}

// What the DLL may import: functions every Windows from 95 on has, in the
// three system libraries every Windows has. Anything else keeps the loader
// of an old Windows from loading the DLL, or the game from starting.
const std::map<std::string, std::set<std::string>> kAllowedImports = {
    {"KERNEL32.DLL",
     {"GetWindowsDirectoryA", "GetSystemDirectoryA", "LoadLibraryA", "LoadLibraryExA", "FindResourceA",
      "GetProcAddress", "FreeLibrary", "GetProcessHeap", "HeapAlloc", "HeapFree", "QueryPerformanceCounter",
      "QueryPerformanceFrequency", "Sleep", "GetTickCount", "GetFileAttributesA", "GetLastError",
      "DisableThreadLibraryCalls", "GetEnvironmentVariableA", "GetModuleHandleA", "GetCurrentThreadId",
      "GetModuleFileNameA", "VirtualAlloc", "VirtualProtect", "VirtualFree", "FlushInstructionCache",
      "GetCurrentProcess", "InitializeCriticalSection", "DeleteCriticalSection", "EnterCriticalSection",
      "LeaveCriticalSection"}},
    {"USER32.DLL",
     {"MessageBoxA", "IsWindow", "GetWindowRect", "GetClientRect", "GetDC", "ReleaseDC", "GetWindowThreadProcessId",
      "IsWindowUnicode", "GetWindowLongA", "SetWindowLongA", "CallWindowProcA", "InvalidateRect"}},
    {"GDI32.DLL",
     {"CreateCompatibleDC", "CreateDIBSection", "SelectObject", "DeleteObject", "DeleteDC", "BitBlt", "StretchBlt",
      "SetStretchBltMode", "PatBlt", "CreateHalftonePalette", "SelectPalette", "RealizePalette", "GetDeviceCaps",
      "GdiFlush", "SaveDC", "RestoreDC", "ExcludeClipRect"}},
};

TEST(ModuleImage, ImportsOnlyWhatWindows95Has)
{
    PeImage image = readPeImage(libraryPath(Folder::BesideTest));
    ASSERT_TRUE(image.valid) << image.failure;
    // Without this, a reader that found no imports at all would pass the loop below.
    ASSERT_FALSE(image.imports.empty());
    std::vector<std::string> beyondTheList;
    for (const PeImport& import : image.imports) {
        auto allowed = kAllowedImports.find(upper(import.module));
        for (const std::string& function : import.functions) {
            // For a module that is not in the table, each of its functions counts as beyond the
            // list. The end test must come first, since there is no set to look into then.
            if (allowed == kAllowedImports.end() || allowed->second.count(function) == 0) {
                beyondTheList.push_back(import.module + "!" + function);
            }
        }
    }
    std::string named;
    for (const std::string& import : beyondTheList) {
        named += " " + import;
    }
    // The imports are gathered first so that one failure names all of them.
    EXPECT_TRUE(beyondTheList.empty()) << beyondTheList.size() << " imports beyond the list:" << named;
}

TEST(ModuleImage, HeaderLoadsOnWindows95AndAnyBase)
{
    PeImage image = readPeImage(libraryPath(Folder::BesideTest));
    ASSERT_TRUE(image.valid) << image.failure;
    // Windows 95 is version 4.0, and a loader refuses a program or DLL that asks for a later
    // subsystem version than its own.
    EXPECT_EQ(image.header.osMajor, 4);
    EXPECT_EQ(image.header.osMinor, 0);
    EXPECT_EQ(image.header.subsystemMajor, 4);
    EXPECT_EQ(image.header.subsystemMinor, 0);
    EXPECT_EQ(image.header.tlsDirectorySize, 0u) << "static TLS is not set up for LoadLibrary before Vista";
    // A relocation block starts with a header of 8 bytes, so a directory of 8 bytes or less holds
    // no address to fix up.
    EXPECT_GT(image.header.relocationDirectorySize, 8u) << "no relocations: loads only at its preferred base";
}

// Another module, or the application's own memory, may sit where the DLL
// would rather be loaded: then the loader moves it, and every absolute
// address in its code, the forwarders' slot addresses among them, must be
// fixed up from the relocations.
TEST(ModuleImage, LoadsAndForwardsWhenItsPreferredBaseIsTaken)
{
    const std::string path = libraryPath(Folder::BesideTest);
    PeImage image = readPeImage(path);
    ASSERT_TRUE(image.valid) << image.failure;
    void* preferred = reinterpret_cast<void*>(static_cast<std::uintptr_t>(image.header.imageBase));
    // Reserving is enough to keep the loader out of this range; no memory is committed. The whole
    // image size is taken, starting at the exact base.
    void* taken = VirtualAlloc(preferred, image.header.imageSize, MEM_RESERVE, PAGE_NOACCESS);
    // If something already sits there, the reservation fails and the test could not tell who moved
    // the DLL, so it stops.
    ASSERT_EQ(taken, preferred) << "the preferred base is in use before the test";

    removePlacedRuntimes();
    std::string failure;
    ASSERT_TRUE(placeRuntime(Folder::Windows, Runtime::Standin, &failure)) << failure;
    HMODULE ours = LoadLibraryA(path.c_str());
    HMODULE standin = loadedModule(libraryPath(Folder::Windows));
    StandinControls controls{};
    std::string missing;
    if (standin != nullptr) {
        resolveStandinControls(standin, &controls, &missing);
    }
    auto screenWidth = moduleFunction<std::uint32_t(__stdcall*)()>(ours, "_grSstScreenWidth@0");
    auto drawLine = moduleFunction<void(__stdcall*)(std::uint32_t, std::uint32_t)>(ours, "_grDrawLine@8");
    if (ours != nullptr && standin != nullptr && missing.empty() && screenWidth != nullptr && drawLine != nullptr) {
        // Proves that the DLL was really moved; otherwise the calls below would say nothing about
        // relocations.
        EXPECT_NE(ours, preferred);
        controls.reset();
        controls.setResult(EntryIndex::grSstScreenWidth, 800);
        EXPECT_EQ(screenWidth(), 800u);
        drawLine(0x1234, 0x5678);
        StandinCall call{};
        // The log holds both calls made since the reset: the screen width query at 0 and the line
        // at 1.
        ASSERT_EQ(controls.callCount(), 2);
        ASSERT_NE(controls.call(1, &call), 0);
        EXPECT_EQ(call.index, EntryIndex::grDrawLine);
        // Two different words show that the arguments arrive whole and in order through a
        // relocated forwarder.
        EXPECT_EQ(call.words[0], 0x1234u);
        EXPECT_EQ(call.words[1], 0x5678u);
    } else {
        // Notes the failure without leaving the test, so the module, the reserved range and the
        // placed file below are still released.
        ADD_FAILURE() << "not loaded away from its base, or without the stand-in:" << missing;
    }
    if (ours != nullptr) {
        // Comes before the removal of the runtime file, which cannot be deleted while our DLL
        // keeps it loaded.
        FreeLibrary(ours);
    }
    // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
    VirtualFree(taken, 0, MEM_RELEASE);
    removePlacedRuntimes();
}

// The last parameter carries the address of the caller's vector through the enumeration. Returning
// TRUE asks for the next language, so a second one would be found too.
BOOL CALLBACK collectLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR languages)
{
    reinterpret_cast<std::vector<WORD>*>(languages)->push_back(language);
    return TRUE;
}

std::string versionString(const std::vector<char>& block, const char* name)
{
    char* value = nullptr;
    UINT length = 0;
    // The key is a language and a code page in hex: 0409 is US English and 04B0 is 1200, Unicode.
    std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueA(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length) || value == nullptr) {
        // A text no version string has, so a missing entry fails the caller's comparison and can
        // be read in its message.
        return "<missing>";
    }
    // The value points into the block, so it is copied. The reported length may include the
    // closing zero, which strnlen leaves out.
    return std::string(value, strnlen(value, length));
}

TEST(ModuleImage, VersionResourceIsUsEnglishAndNamesTheRelease)
{
    const std::string path = libraryPath(Folder::BesideTest);
    HMODULE data = LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(data, nullptr);
    std::vector<WORD> languages;
    EnumResourceLanguagesA(data, MAKEINTRESOURCEA(16), MAKEINTRESOURCEA(1), collectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    FreeLibrary(data);
    EXPECT_EQ(languages, std::vector<WORD>{MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US)});

    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> block(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedLength = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedLength));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00000000u);
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00050000u);
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00000000u);
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00050000u);
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32)) << "Windows 9x reads VOS_NT_WINDOWS32 as NT only";

    WORD* translation = nullptr;
    UINT translationLength = 0;
    ASSERT_TRUE(VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation),
                               &translationLength));
    ASSERT_EQ(translationLength, 4u);
    EXPECT_EQ(translation[0], 0x0409);

    EXPECT_EQ(versionString(block, "FileVersion"), "v0.5");
    EXPECT_EQ(versionString(block, "ProductVersion"), "v0.5");
    EXPECT_EQ(versionString(block, "OriginalFilename"), "glide2x.dll");
    EXPECT_NE(versionString(block, "FileDescription").find("Velvanta"), std::string::npos);
}

// The binding passes over any file that carries the mark, so only the DLL we
// ship may carry it: a stand-in with it would never be taken for the runtime.
TEST(ModuleImage, OnlyOurDllCarriesTheMarkOfOurOwnFile)
{
    const struct {
        std::string path;
        bool marked;
    } files[] = {
        {libraryPath(Folder::BesideTest), true},
        {runtimeFile(Runtime::Standin), false},
        {runtimeFile(Runtime::StandinWithoutHints), false},
        {runtimeFile(Runtime::StandinWithoutDrawPoint3dfLoad), false},
        {runtimeFile(Runtime::StandinWithoutOptional), false},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.path);
        HMODULE data = LoadLibraryExA(file.path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
        ASSERT_NE(data, nullptr);
        // An EXPECT rather than an ASSERT, so the file is still unmapped and the remaining files
        // are looked at after a failure.
        EXPECT_EQ(FindResourceA(data, OWN_MODULE_MARK_NAME, RT_RCDATA) != nullptr, file.marked);
        FreeLibrary(data);
    }
}

}  // namespace
