#include "glide_under_test.h"

namespace {

std::string folderOfExecutable()
{
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
    std::string full(path, length);
    return full.substr(0, full.find_last_of('\\'));
}

std::string installedStandinPath()
{
    char folder[MAX_PATH];
    UINT length = GetWindowsDirectoryA(folder, sizeof folder);
    return std::string(folder, length) + "\\glide2x.dll";
}

template <typename Function>
bool resolve(HMODULE module, const char* name, Function* function, std::string* missing)
{
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    // Misses are gathered rather than stopping at the first, so one run reports every absent
    // export.
    if (*function == nullptr) {
        *missing += std::string(" ") + name;
    }
    return *function != nullptr;
}

}  // namespace

std::string loadGlideUnderTest(GlideUnderTest* loaded)
{
    *loaded = GlideUnderTest{};
    std::string here = folderOfExecutable();
    std::string standinPath = installedStandinPath();
    // The copy must come before our DLL loads, and FALSE lets it replace a file left there
    // earlier.
    if (!CopyFileA((here + "\\runtime\\glide2x.dll").c_str(), standinPath.c_str(), FALSE)) {
        return "cannot place the stand-in at " + standinPath;
    }
    std::string oursPath = here + "\\glide2x.dll";
    loaded->ours = LoadLibraryA(oursPath.c_str());
    if (loaded->ours == nullptr) {
        return "cannot load " + oursPath;
    }
    // Both modules are named glide2x.dll, so only the full path tells them apart. This call takes
    // no reference, hence unloading frees just our DLL.
    loaded->standin = GetModuleHandleA(standinPath.c_str());
    if (loaded->standin == nullptr || loaded->standin == loaded->ours) {
        return "our DLL did not load the stand-in from " + standinPath;
    }

    std::string missing;
    StandinControls& c = loaded->controls;
    HMODULE s = loaded->standin;
    resolve(s, "standinReset", &c.reset, &missing);
    resolve(s, "standinCallCount", &c.callCount, &missing);
    resolve(s, "standinCall", &c.call, &missing);
    resolve(s, "standinSetResult", &c.setResult, &missing);
    resolve(s, "standinSetScreenSize", &c.setScreenSize, &missing);
    resolve(s, "standinSetOpenResult", &c.setOpenResult, &missing);
    resolve(s, "standinBuffer", &c.buffer, &missing);
    resolve(s, "standinBoardWidth", &c.boardWidth, &missing);
    resolve(s, "standinBoardHeight", &c.boardHeight, &missing);
    resolve(s, "standinBoundsViolations", &c.boundsViolations, &missing);
    resolve(s, "standinSetLogging", &c.setLogging, &missing);
    // The stdcall suffix counts argument bytes: seven 4-byte arguments make 28.
    resolve(s, "_grLfbReadRegion@28", &c.readRegion, &missing);
    OurExports& g = loaded->glide;
    resolve(loaded->ours, "_grSstWinOpen@28", &g.winOpen, &missing);
    resolve(loaded->ours, "_grSstWinClose@0", &g.winClose, &missing);
    resolve(loaded->ours, "_grSstControl@4", &g.control, &missing);
    resolve(loaded->ours, "_grBufferSwap@4", &g.bufferSwap, &missing);
    if (!missing.empty()) {
        return "missing exports:" + missing;
    }
    return "";
}

void unloadGlideUnderTest(GlideUnderTest* loaded)
{
    if (loaded->ours != nullptr) {
        FreeLibrary(loaded->ours);
    }
    *loaded = GlideUnderTest{};
    // Comes after FreeLibrary because Windows refuses to delete a DLL that is still mapped.
    DeleteFileA(installedStandinPath().c_str());
}
