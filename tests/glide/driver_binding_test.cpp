#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "driver_binding.h"
#include "entry_table.h"
#include "scripted_binding_platform.h"

// Declared here because the tests call it as an ordinary function; linkage and calling convention
// must match the definition or the link fails.
extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID reserved);

namespace {

// Made-up handles, compared but not followed as pointers here. They differ from one another, so an
// event shows which module it concerns, and their low bit is clear, which leaves it free for
// dataFileHandle.
const HMODULE kOwnModule = reinterpret_cast<HMODULE>(0x10000000);
const HMODULE kWindowsRuntime = reinterpret_cast<HMODULE>(0x20000000);
const HMODULE kSystemRuntime = reinterpret_cast<HMODULE>(0x30000000);

const std::string kWindows = "C:\\WINDOWS";
const std::string kSystem = "C:\\WINDOWS\\system32";

const std::string kNotFoundBox = messageBoxEvent(
    nullptr, "glide2x.dll not found in windows or system directories.", "Error loading Velvanta", 0x10);

std::string runtimePath(const std::string& directory)
{
    return directory + "\\glide2x.dll";
}

// A directory name of exactly `length` characters.
std::string directoryOfLength(std::size_t length)
{
    // "C:\" takes three characters, so 499 gives 496 times 'd'. A length below 3 would wrap around
    // in the subtraction.
    return "C:\\" + std::string(length - 3, 'd');
}

// The events of looking up the first rowCount rows, in table order. The tests compare whole event
// lists, so a changed lookup order fails as much as a missing lookup.
std::vector<std::string> lookups(HMODULE module, int rowCount)
{
    std::vector<std::string> events;
    for (int index = 0; index < rowCount; ++index) {
        events.push_back(lookupEvent(module, kEntryList[index].decoratedName));
    }
    return events;
}

void append(std::vector<std::string>& events, const std::vector<std::string>& more)
{
    events.insert(events.end(), more.begin(), more.end());
}

// Windows marks a module mapped as data by the low bit of its handle.
HMODULE dataFileHandle(HMODULE module)
{
    // 0x20000000 becomes 0x20000001, so freeing the data mapping and freeing the loaded module
    // give different events.
    return reinterpret_cast<HMODULE>(reinterpret_cast<UINT_PTR>(module) | 1);
}

bool isLookEvent(const std::string& event)
{
    // rfind from position 0 can match only at the start, which makes it a prefix test. The space
    // after the name keeps a longer function name from matching.
    return event.rfind("LoadLibraryExA ", 0) == 0 || event.rfind("FindResourceA ", 0) == 0 ||
           event.rfind("GetFileAttributesA ", 0) == 0;
}

// The search as it loads and frees for real; the looks inside each candidate
// are checked on their own below.
std::vector<std::string> withoutLooks(const std::vector<std::string>& events)
{
    // Frees of data mappings belong to the looks and are dropped with them. This reads
    // platformScript, so it has to run while the script of the case is still in place.
    std::set<std::string> lookFrees;
    for (const auto& path : platformScript.dataFiles) {
        lookFrees.insert(freeEvent(path.second));
    }
    std::vector<std::string> kept;
    for (const std::string& event : events) {
        // A free of kOwnModule stays in the list when the script does not map that handle as data,
        // as scriptCandidate takes care not to do; the search cases count on seeing it.
        if (!isLookEvent(event) && lookFrees.count(event) == 0) {
            kept.push_back(event);
        }
    }
    return kept;
}

BOOL attach()
{
    // The handle passed here is the one the tests later expect in driverBinding.ownModule.
    return DllMain(reinterpret_cast<HINSTANCE>(kOwnModule), DLL_PROCESS_ATTACH, nullptr);
}

BOOL detach(LPVOID reserved = nullptr)
{
    return DllMain(reinterpret_cast<HINSTANCE>(kOwnModule), DLL_PROCESS_DETACH, reserved);
}

class DriverBindingTest : public ::testing::Test {
protected:
    // gtest runs this once per test, not once per case, so the tests that loop over cases call it
    // again themselves. Without that, a table slot filled by one case could pass for the work of
    // the next.
    void SetUp() override { std::memset(&driverBinding, 0, sizeof driverBinding); }
    void TearDown() override { std::memset(&driverBinding, 0, sizeof driverBinding); }

    // Both directories named normally; each load answers as given.
    void scriptLoads(HMODULE windowsLoad, HMODULE systemLoad)
    {
        // The flag beside the name scripts a failing directory call when true.
        platformScript.windowsDirectory = {kWindows, false};
        platformScript.systemDirectory = {kSystem, false};
        // A null load leaves the path out of the script, which makes loading it fail. No data
        // mapping is scripted here either, so these tests also go through a look that finds
        // nothing to map.
        if (windowsLoad != nullptr) {
            platformScript.loads[runtimePath(kWindows)] = windowsLoad;
        }
        if (systemLoad != nullptr) {
            platformScript.loads[runtimePath(kSystem)] = systemLoad;
        }
    }

    // A file that loads as `load` maps as data too, unmarked: it is no copy
    // of ours. Our own module handed back by the loader comes with a look
    // that failed, which is how the loader can still give it.
    static void scriptCandidate(const std::string& path, HMODULE load)
    {
        // Nothing is scripted for an absent file, neither a load nor a data mapping.
        if (load == nullptr) {
            return;
        }
        platformScript.loads[path] = load;
        if (load != kOwnModule) {
            platformScript.dataFiles[path] = dataFileHandle(load);
        }
    }

    // Lives as long as the fixture: made before SetUp and destroyed after TearDown. It spans the
    // whole test, so it does not separate the cases of a loop.
    ScopedScriptedPlatform platform;
};

// One row of the directory search. The search events leave out the looks inside the candidates,
// and neither they nor the lookups or the box are repeated in atDetach, which is compared after
// the event list has been cleared.
struct SearchCase {
    const char* description;
    DirectoryScript windowsDirectory;
    DirectoryScript systemDirectory;
    HMODULE windowsLoad;  // what loading the Windows-directory path gives
    HMODULE systemLoad;
    std::vector<std::string> search;  // events before the lookups or the box
    HMODULE runtime;                  // the runtime bound, or null: not found
    // Must be null when no runtime is bound, since a handle left here would be freed at detach.
    HMODULE heldAfterAttach;
    std::vector<std::string> atDetach;
};

std::vector<SearchCase> searchCases()
{
    const std::string windowsPath = runtimePath(kWindows);
    const std::string systemPath = runtimePath(kSystem);
    // The longest name that still fits: 499 characters, 12 for "\glide2x.dll" and the terminating
    // null make 512. With 500 the sum is 513, and the directory has to be skipped without a load.
    const std::string fits = directoryOfLength(499);
    const std::string tooLong = directoryOfLength(500);
    // 510 characters and the null fill the 511 the call may write, so the call succeeds although
    // no file name can follow.
    const std::string fillsBuffer = directoryOfLength(510);
    // Here the directory call returns the size it needs instead of a length it wrote, so its
    // result must not be taken as the end of a string.
    const std::string beyondBuffer = directoryOfLength(600);
    const std::string wd = windowsDirectoryEvent();
    const std::string sd = systemDirectoryEvent();
    // In the last row the Windows name is `fits + "W"`, 500 characters, and is skipped. The System
    // path of 499 then has to come out whole, with nothing of the longer name left behind it.
    return {
        {"runtime in both directories: the Windows one, System not tried", {kWindows, false}, {kSystem, false},
         kWindowsRuntime, kSystemRuntime, {wd, loadEvent(windowsPath)}, kWindowsRuntime, kWindowsRuntime,
         {freeEvent(kWindowsRuntime)}},
        {"runtime only in System", {kWindows, false}, {kSystem, false}, nullptr, kSystemRuntime,
         {wd, loadEvent(windowsPath), sd, loadEvent(systemPath)}, kSystemRuntime, kSystemRuntime,
         {freeEvent(kSystemRuntime)}},
        {"Windows load gives our own module: passed over, its reference given back at once", {kWindows, false},
         {kSystem, false}, kOwnModule, kSystemRuntime,
         {wd, loadEvent(windowsPath), freeEvent(kOwnModule), sd, loadEvent(systemPath)}, kSystemRuntime,
         kSystemRuntime, {freeEvent(kSystemRuntime)}},
        {"Windows fails, System gives our own module: given back at once, not found, detach frees nothing",
         {kWindows, false}, {kSystem, false}, nullptr, kOwnModule,
         {wd, loadEvent(windowsPath), sd, loadEvent(systemPath), freeEvent(kOwnModule)}, nullptr, nullptr, {}},
        {"our own module from both: each reference given back, not found", {kWindows, false}, {kSystem, false},
         kOwnModule, kOwnModule,
         {wd, loadEvent(windowsPath), freeEvent(kOwnModule), sd, loadEvent(systemPath), freeEvent(kOwnModule)},
         nullptr, nullptr, {}},
        {"runtime in neither: not found, detach frees nothing", {kWindows, false}, {kSystem, false}, nullptr,
         nullptr, {wd, loadEvent(windowsPath), sd, loadEvent(systemPath)}, nullptr, nullptr, {}},
        {"Windows directory call fails: System searched", {"", true}, {kSystem, false}, nullptr, kSystemRuntime,
         {wd, sd, loadEvent(systemPath)}, kSystemRuntime, kSystemRuntime, {freeEvent(kSystemRuntime)}},
        {"both directory calls fail: nothing loaded", {"", true}, {"", true}, nullptr, nullptr, {wd, sd},
         nullptr, nullptr, {}},
        {"Windows name of 499 characters fits exactly", {fits, false}, {kSystem, false}, kWindowsRuntime,
         kSystemRuntime, {wd, loadEvent(runtimePath(fits))}, kWindowsRuntime, kWindowsRuntime,
         {freeEvent(kWindowsRuntime)}},
        {"Windows name of 500 characters: no room for the file name", {tooLong, false}, {kSystem, false}, nullptr,
         kSystemRuntime, {wd, sd, loadEvent(systemPath)}, kSystemRuntime, kSystemRuntime,
         {freeEvent(kSystemRuntime)}},
        {"Windows name filling the 511 characters the call may write", {fillsBuffer, false}, {kSystem, false},
         nullptr, kSystemRuntime, {wd, sd, loadEvent(systemPath)}, kSystemRuntime, kSystemRuntime,
         {freeEvent(kSystemRuntime)}},
        {"Windows name longer than the buffer: the call gives only the size it needs", {beyondBuffer, false},
         {kSystem, false}, nullptr, kSystemRuntime, {wd, sd, loadEvent(systemPath)}, kSystemRuntime,
         kSystemRuntime, {freeEvent(kSystemRuntime)}},
        {"System name of 500 characters after a failed Windows load", {kWindows, false}, {tooLong, false},
         nullptr, nullptr, {wd, loadEvent(windowsPath), sd}, nullptr, nullptr, {}},
        {"System name of 499 characters is loaded, written over the Windows path", {fits + "W", false},
         {fits, false}, nullptr, kSystemRuntime, {wd, sd, loadEvent(runtimePath(fits))}, kSystemRuntime,
         kSystemRuntime, {freeEvent(kSystemRuntime)}},
    };
}

// Compares the complete sequence of calls, so an extra load, a missing free or a swapped order
// fails, and then checks the state that the sequence leaves in driverBinding.
TEST_F(DriverBindingTest, SearchLoadsFromWindowsThenSystemDirectoryAndDetachFreesWhatIsHeld)
{
    for (const SearchCase& c : searchCases()) {
        SCOPED_TRACE(c.description);
        SetUp();
        // Cleared in full, or a path scripted by an earlier case could still load in this one.
        platformScript = PlatformScript{};
        platformEvents.clear();
        platformScript.windowsDirectory = c.windowsDirectory;
        platformScript.systemDirectory = c.systemDirectory;
        // Paths are scripted by the directory names of the case, whichever of them is loaded.
        scriptCandidate(runtimePath(c.windowsDirectory.name), c.windowsLoad);
        // Where a directory call is scripted to fail, the name is empty and the load null, so
        // scriptCandidate adds nothing for the path made from it.
        scriptCandidate(runtimePath(c.systemDirectory.name), c.systemLoad);

        BOOL attached = attach();

        // Turning off the thread calls comes before the search in each case, whether or not a
        // runtime is found.
        std::vector<std::string> expected = {disableThreadCallsEvent(kOwnModule)};
        append(expected, c.search);
        if (c.runtime != nullptr) {
            // A bound runtime has its whole table looked up, optional rows included; otherwise the
            // box is the last event.
            append(expected, lookups(c.runtime, kEntryCount));
        } else {
            expected.push_back(kNotFoundBox);
        }
        EXPECT_EQ(withoutLooks(platformEvents), expected);
        EXPECT_EQ(attached, c.runtime != nullptr ? TRUE : FALSE);
        EXPECT_EQ(driverBinding.ownModule, kOwnModule);
        EXPECT_EQ(driverBinding.driverModule, c.heldAfterAttach);
        // The runtime answers each name with an address of that name's own:
        // every row's slot, the one its forwarder reads, holds its own entry.
        for (int index = 0; index < kEntryCount; ++index) {
            void* expectedSlot = c.runtime != nullptr ? scriptedEntryAddress(c.runtime, index) : nullptr;
            ASSERT_EQ(driverBinding.table[index], expectedSlot) << kEntryList[index].functionName;
        }

        // Starts the list afresh, so that what follows holds the calls of the detach alone.
        platformEvents.clear();
        EXPECT_EQ(detach(), TRUE);
        // Compared without withoutLooks: a detach that looked at a file again would fail here.
        EXPECT_EQ(platformEvents, c.atDetach);
        EXPECT_EQ(driverBinding.driverModule, nullptr);
        if (c.runtime != nullptr) {
            // The last slot stands for the table; it is the one a clearing loop would reach last.
            EXPECT_EQ(driverBinding.table[kEntryCount - 1], scriptedEntryAddress(c.runtime, kEntryCount - 1))
                << "the detach leaves the table alone";
        }
    }
}

// A runtime that lacks some required entries. The set holds decorated names such as "_grHints@8",
// while the box shows the plain function name.
struct MissingEntryCase {
    std::set<std::string> missing;
    const char* namedInBox;
    // Counts the missing row itself: with grDrawPoint missing it is 4, so the row has index 3 and
    // is the last one asked for.
    int rowsLookedUp;
};

// A required entry that is missing ends the attach: the remaining rows are not looked up, the
// runtime is freed, and the box names the entry.
TEST_F(DriverBindingTest, FirstMissingEntryFreesTheRuntimeThenNamesItAndStopsTheLookups)
{
    // Two rows list a second missing entry further down the table, to show that the first in table
    // order is named and the later one is not reached.
    const MissingEntryCase cases[] = {
        {{"_grHints@8"}, "grHints", 95},
        {{"_grDrawPoint@4", "_gu3dfLoad@8"}, "grDrawPoint", 4},
        {{"_grDrawLine@8"}, "grDrawLine", 1},
        {{"_gu3dfLoad@8"}, "gu3dfLoad", 124},
        // The last required row: no optional row after it is looked up.
        {{"_gu3dfLoad@8", kEntryList[kRequiredEntryCount].decoratedName}, "gu3dfLoad", 124},
    };
    for (const MissingEntryCase& c : cases) {
        SCOPED_TRACE(c.namedInBox);
        SetUp();
        platformScript = PlatformScript{};
        platformEvents.clear();
        // System has a runtime as well, but the expected events hold no call for the System
        // directory: a Windows runtime that loads and then lacks an entry ends the search instead
        // of moving it on.
        scriptLoads(kWindowsRuntime, kSystemRuntime);
        platformScript.missingEntries = c.missing;

        BOOL attached = attach();

        std::vector<std::string> expected = {disableThreadCallsEvent(kOwnModule), windowsDirectoryEvent(),
                                             loadEvent(runtimePath(kWindows))};
        append(expected, lookups(kWindowsRuntime, c.rowsLookedUp));
        // The free comes before the box, so the runtime is already released while the message is
        // on the screen.
        expected.push_back(freeEvent(kWindowsRuntime));
        expected.push_back(messageBoxEvent(
            nullptr, std::string("Error loading symbol \"") + c.namedInBox + "\" from glide2x.dll",
            "Error loading Velvanta", 0x10));
        EXPECT_EQ(withoutLooks(platformEvents), expected);
        EXPECT_EQ(attached, FALSE);
        EXPECT_EQ(driverBinding.driverModule, nullptr);
        for (int index = 0; index < kEntryCount; ++index) {
            // Rows found before the missing one keep their addresses: with rowsLookedUp 4, slots 0
            // to 2 are filled and slot 3 and those after it are null.
            void* expectedSlot =
                index < c.rowsLookedUp - 1 ? scriptedEntryAddress(kWindowsRuntime, index) : nullptr;
            ASSERT_EQ(driverBinding.table[index], expectedSlot) << kEntryList[index].functionName;
        }

        // The failed attach has already freed the runtime and cleared driverModule, which is what
        // keeps this detach from freeing it again.
        platformEvents.clear();
        EXPECT_EQ(detach(), TRUE);
        EXPECT_EQ(platformEvents, std::vector<std::string>{}) << "the runtime is not freed a second time";
    }
}

// What one directory's glide2x.dll is: absent, a runtime, a copy of our DLL
// (another module when loaded for real), or, as Wine answers the look at our
// own already loaded file, this very module with its count raised.
enum class Candidate { Absent, Runtime, OurCopy, OurselvesUnderWine, UnmappableRuntime, RefusingFile, Folder };

// What lies at each of the two paths, and which runtime must be bound as a result.
struct OwnCopyCase {
    const char* description;
    Candidate inWindows;
    Candidate inSystem;
    HMODULE runtime;  // bound, or null: not found
};

// The handles a copy of our DLL would get if it were loaded for real. They differ from the
// runtimes' handles, so an event about a copy can be told apart.
const HMODULE kWindowsCopy = reinterpret_cast<HMODULE>(0x40000000);
const HMODULE kSystemCopy = reinterpret_cast<HMODULE>(0x50000000);

// A refusing file maps as data but fails its real load with `refusal`.
void scriptCandidateOfKind(const std::string& path, Candidate kind, HMODULE runtime, HMODULE copy,
                           DWORD refusal = 0)
{
    // The kinds differ in which parts of the script they fill: loads answers the real load,
    // dataFiles the look, and markedModules says in which mapped modules our mark is found.
    switch (kind) {
    case Candidate::Absent:
        break;
    case Candidate::Runtime:
        platformScript.loads[path] = runtime;
        platformScript.dataFiles[path] = dataFileHandle(runtime);
        break;
    case Candidate::OurCopy:
        // The real load is scripted to succeed although it must not happen, so that a search which
        // skips the look gets a module and is caught.
        platformScript.loads[path] = copy;
        platformScript.dataFiles[path] = dataFileHandle(copy);
        // The mark is tied to the data handle, 0x40000001 for the Windows copy, because the search
        // for it is made in the mapped file.
        platformScript.markedModules.insert(dataFileHandle(copy));
        break;
    case Candidate::OurselvesUnderWine:
        platformScript.loads[path] = kOwnModule;
        // The look returns the plain handle without the low bit, so giving it back shows up as a
        // free of kOwnModule.
        platformScript.dataFiles[path] = kOwnModule;
        platformScript.markedModules.insert(kOwnModule);
        break;
    case Candidate::UnmappableRuntime:
        // Without an entry in dataFiles the look fails, and a failed look must not rule the file
        // out.
        platformScript.loads[path] = runtime;
        break;
    case Candidate::RefusingFile:
        // The look succeeds and finds no mark, so the search goes on to the real load, which fails
        // with this error.
        platformScript.refusedLoads[path] = refusal;
        platformScript.dataFiles[path] = dataFileHandle(runtime);
        break;
    case Candidate::Folder:
        // Neither a load nor a data mapping is scripted, so the path exists but gives no module.
        platformScript.folders.insert(path);
        break;
    }
}

// Smaller than any position in a list, so it compares as earlier than every event and has to be
// tested for before positions are compared.
constexpr int kNowhere = -1;

// Where the event first happened, or kNowhere.
int positionOf(const std::vector<std::string>& events, const std::string& event)
{
    auto found = std::find(events.begin(), events.end(), event);
    return found == events.end() ? kNowhere : static_cast<int>(found - events.begin());
}

int countOf(const std::vector<std::string>& events, const std::string& event)
{
    // Complements positionOf, which would not notice that an event happened twice.
    return static_cast<int>(std::count(events.begin(), events.end(), event));
}

// The look must come before the real load, because loading a copy of our DLL for real would run
// its DllMain. Each case checks the result first and then, path by path, the order of look, mark
// search and free.
TEST_F(DriverBindingTest, CopyOfOurDllIsRecognisedUnloadedAndPassedOverAsIfNoRuntimeWereThere)
{
    const OwnCopyCase cases[] = {
        {"our copy in Windows, runtime in System", Candidate::OurCopy, Candidate::Runtime, kSystemRuntime},
        {"our copy in Windows, nothing in System", Candidate::OurCopy, Candidate::Absent, nullptr},
        {"our copy in both", Candidate::OurCopy, Candidate::OurCopy, nullptr},
        {"our own file in Windows, the look answered with our module", Candidate::OurselvesUnderWine,
         Candidate::Runtime, kSystemRuntime},
        {"our own file in System, the look answered with our module", Candidate::Absent,
         Candidate::OurselvesUnderWine, nullptr},
        {"runtime in Windows, our copy in System, never looked at", Candidate::Runtime, Candidate::OurCopy,
         kWindowsRuntime},
        {"a runtime that cannot be mapped as data is still loaded", Candidate::UnmappableRuntime,
         Candidate::Absent, kWindowsRuntime},
    };
    for (const OwnCopyCase& c : cases) {
        SCOPED_TRACE(c.description);
        SetUp();
        platformScript = PlatformScript{};
        platformEvents.clear();
        platformScript.windowsDirectory = {kWindows, false};
        platformScript.systemDirectory = {kSystem, false};
        const std::string windowsPath = runtimePath(kWindows);
        const std::string systemPath = runtimePath(kSystem);
        scriptCandidateOfKind(windowsPath, c.inWindows, kWindowsRuntime, kWindowsCopy);
        scriptCandidateOfKind(systemPath, c.inSystem, kSystemRuntime, kSystemCopy);

        BOOL attached = attach();
        const std::vector<std::string> events = platformEvents;

        EXPECT_EQ(attached, c.runtime != nullptr ? TRUE : FALSE);
        EXPECT_EQ(driverBinding.driverModule, c.runtime);
        // One box when nothing is bound and none otherwise; a copy in both directories still gives
        // a single box.
        EXPECT_EQ(countOf(events, kNotFoundBox), c.runtime != nullptr ? 0 : 1);
        if (c.runtime != nullptr) {
            EXPECT_EQ(driverBinding.table[0], scriptedEntryAddress(c.runtime, 0));
        }
        for (const std::string& path : {windowsPath, systemPath}) {
            SCOPED_TRACE(path);
            // The look and the real load of one path give different events, so their positions can
            // be compared.
            const int lookAt = positionOf(events, dataFileLoadEvent(path));
            const int loadAt = positionOf(events, loadEvent(path));
            if (loadAt != kNowhere) {
                // Needed beside the next check: a look that never happened is at -1, which would
                // pass as earlier than the load.
                EXPECT_NE(lookAt, kNowhere) << "loaded for real without a look";
                EXPECT_LT(lookAt, loadAt) << "loaded for real before it was looked at";
            }
            auto lookResult = platformScript.dataFiles.find(path);
            // True for a path whose look gives a module carrying our mark, whichever kind of
            // candidate put it there.
            bool ours = lookResult != platformScript.dataFiles.end() &&
                        platformScript.markedModules.count(lookResult->second) != 0;
            if (ours) {
                EXPECT_EQ(loadAt, kNowhere) << "a copy of ours was loaded for real";
            }
            // Skips paths that were not reached, such as System after a runtime was found in
            // Windows, and looks that failed and so left nothing to search or free.
            if (lookAt != kNowhere && lookResult != platformScript.dataFiles.end()) {
                // A single mark search and a single free per mapping, for runtimes and copies
                // alike. When the look gave our own module, that free takes back the count it
                // raised.
                EXPECT_EQ(countOf(events, markSearchEvent(lookResult->second)), 1);
                EXPECT_EQ(countOf(events, freeEvent(lookResult->second)), 1) << "the look is given back once";
            }
        }
        // These are the handles of real loads. Looks at the copies are freed under their marked
        // handles, so nothing may be counted here.
        EXPECT_EQ(countOf(events, freeEvent(kWindowsCopy)) + countOf(events, freeEvent(kSystemCopy)), 0);

        platformEvents.clear();
        EXPECT_EQ(detach(), TRUE);
        std::vector<std::string> atDetach;
        if (c.runtime != nullptr) {
            atDetach.push_back(freeEvent(c.runtime));
        }
        // Only a bound runtime is freed at detach; neither a copy nor our own module may still be
        // held.
        EXPECT_EQ(platformEvents, atDetach);
    }
}

// FreeLibrary passes a null third argument; process exit passes another,
// and then the runtime's own detach may already have run.
TEST_F(DriverBindingTest, UnloadFreesTheRuntimeOnceAndProcessExitCallsNothing)
{
    // The two ways a process detach arrives, told apart by the reserved argument, each with the
    // calls it may make.
    const struct {
        LPVOID reserved;
        std::vector<std::string> atDetach;
    } cases[] = {
        {nullptr, {freeEvent(kWindowsRuntime)}},
        {reinterpret_cast<LPVOID>(1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reserved);
        SetUp();
        platformEvents.clear();
        // The same paths are written in both rounds, so the script does not need clearing between
        // them.
        scriptLoads(kWindowsRuntime, nullptr);
        ASSERT_EQ(attach(), TRUE);
        platformEvents.clear();

        EXPECT_EQ(detach(c.reserved), TRUE);
        // The second detach must add nothing: after an unload the handle has already been given
        // up, and the expected list holds one free for both calls together.
        EXPECT_EQ(detach(c.reserved), TRUE);

        EXPECT_EQ(platformEvents, c.atDetach);
    }
}

// The first of the rows beyond the required ones, and the last of all.
const int kFirstOptional = kRequiredEntryCount;
// The required rows come first in kEntryList and the optional ones follow, so these two indexes
// bound the optional part.
const int kLastOptional = kEntryCount - 1;

// A missing optional entry neither ends the lookups nor unloads the runtime; its slot simply stays
// null, which is what a caller can test before using it.
TEST_F(DriverBindingTest, RuntimeWithoutOptionalEntriesBindsWithTheirSlotsEmptyAndNoBox)
{
    std::set<std::string> allOptional;
    for (int index = kFirstOptional; index < kEntryCount; ++index) {
        allOptional.insert(kEntryList[index].decoratedName);
    }
    // Nothing missing, the whole optional part missing, its two ends missing, and one entry by
    // name. The ends catch a limit that is off by one in either direction.
    const std::set<std::string> cases[] = {
        {},
        allOptional,
        {kEntryList[kFirstOptional].decoratedName, kEntryList[kLastOptional].decoratedName},
        {"_pioInByte@4"},
    };
    for (const std::set<std::string>& missing : cases) {
        // The number of missing entries tells the cases apart in a failure message.
        SCOPED_TRACE(missing.size());
        SetUp();
        platformScript = PlatformScript{};
        platformEvents.clear();
        scriptLoads(kWindowsRuntime, kSystemRuntime);
        platformScript.missingEntries = missing;

        EXPECT_EQ(attach(), TRUE);

        std::vector<std::string> expected = {disableThreadCallsEvent(kOwnModule), windowsDirectoryEvent(),
                                             loadEvent(runtimePath(kWindows))};
        // The lookups run through to the last row even when an earlier optional one was not found.
        append(expected, lookups(kWindowsRuntime, kEntryCount));
        EXPECT_EQ(withoutLooks(platformEvents), expected) << "every row looked up, no box, nothing freed";
        EXPECT_EQ(driverBinding.driverModule, kWindowsRuntime);
        for (int index = 0; index < kEntryCount; ++index) {
            bool lacking = missing.count(kEntryList[index].decoratedName) != 0;
            // A null in the wrong place fails too: the neighbours of a missing row must still hold
            // their own addresses.
            void* expectedSlot = lacking ? nullptr : scriptedEntryAddress(kWindowsRuntime, index);
            ASSERT_EQ(driverBinding.table[index], expectedSlot) << kEntryList[index].functionName;
        }
    }
}

// Takes the error as text, so the expected digits are written out in the cases and not produced by
// the same kind of conversion that is being checked.
std::string refusedBox(const std::string& directory, const std::string& error)
{
    return messageBoxEvent(nullptr,
                           "glide2x.dll in " + directory + " could not be loaded (error " + error +
                               "). The 3D board or its driver may be missing.",
                           "Error loading Velvanta", 0x10);
}

// Files that are present but may fail to load. An error field matters only where the candidate
// beside it is a RefusingFile.
struct RefusedLoadCase {
    const char* description;
    std::string windowsDirectory;
    Candidate inWindows;
    Candidate inSystem;
    DWORD windowsError;  // the load error of a refusing file
    DWORD systemError;
    HMODULE runtime;  // the runtime bound, or null: the load fails
    std::string box;  // empty: no box
};

// Separates a file that is there and does not load from no file at all: the first is named with
// its directory and error, the second gives the not-found box.
TEST_F(DriverBindingTest, FileThatIsThereButDoesNotLoadIsNamedWithItsDirectoryAndError)
{
    // Together with the ten digits of 4294967295 this makes the longest message, so a text buffer
    // that is too small would show as a shortened box.
    const std::string longest = directoryOfLength(499);
    // A later refusal replaces an earlier one, but an absent file or a copy of ours in System does
    // not: refused with 5 in Windows and our copy in System still names Windows and 5.
    const RefusedLoadCase cases[] = {
        {"refused in Windows, nothing in System", kWindows, Candidate::RefusingFile, Candidate::Absent, 1114, 0,
         nullptr, refusedBox(kWindows, "1114")},
        {"refused in System only", kWindows, Candidate::Absent, Candidate::RefusingFile, 0, 126, nullptr,
         refusedBox(kSystem, "126")},
        {"refused in both: the last one is named", kWindows, Candidate::RefusingFile, Candidate::RefusingFile,
         1114, 193, nullptr, refusedBox(kSystem, "193")},
        {"refused in Windows, a runtime in System: bound, no box", kWindows, Candidate::RefusingFile,
         Candidate::Runtime, 1114, 0, kSystemRuntime, ""},
        {"refused in Windows, our copy in System: the refusal is named", kWindows, Candidate::RefusingFile,
         Candidate::OurCopy, 5, 0, nullptr, refusedBox(kWindows, "5")},
        {"a folder named glide2x.dll is no file", kWindows, Candidate::Folder, Candidate::Absent, 0, 0, nullptr,
         kNotFoundBox},
        {"error 0 written as a number", kWindows, Candidate::RefusingFile, Candidate::Absent, 0, 0, nullptr,
         refusedBox(kWindows, "0")},
        {"the longest directory and the largest error fit whole", longest, Candidate::RefusingFile,
         Candidate::Absent, 0xFFFFFFFFu, 0, nullptr, refusedBox(longest, "4294967295")},
    };
    for (const RefusedLoadCase& c : cases) {
        SCOPED_TRACE(c.description);
        SetUp();
        platformScript = PlatformScript{};
        platformEvents.clear();
        platformScript.windowsDirectory = {c.windowsDirectory, false};
        platformScript.systemDirectory = {kSystem, false};
        // The path is built from the directory of the case, which is not kWindows in the row with
        // the longest name.
        scriptCandidateOfKind(runtimePath(c.windowsDirectory), c.inWindows, kWindowsRuntime, kWindowsCopy,
                              c.windowsError);
        scriptCandidateOfKind(runtimePath(kSystem), c.inSystem, kSystemRuntime, kSystemCopy, c.systemError);

        BOOL attached = attach();

        const std::vector<std::string> events = platformEvents;
        EXPECT_EQ(attached, c.runtime != nullptr ? TRUE : FALSE);
        EXPECT_EQ(driverBinding.driverModule, c.runtime);
        std::vector<std::string> boxes;
        // Picks out the boxes by prefix; comparing the resulting list catches a second box as well
        // as a wrong text.
        std::copy_if(events.begin(), events.end(), std::back_inserter(boxes),
                     [](const std::string& event) { return event.rfind("MessageBoxA ", 0) == 0; });
        EXPECT_EQ(boxes, c.box.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.box});
        if (!c.box.empty()) {
            EXPECT_EQ(events.back(), c.box) << "the box comes last";
        }
    }
}
// For reasons other than process attach and detach, DllMain makes no platform call and leaves the
// held runtime alone.
TEST_F(DriverBindingTest, OtherReasonsOnlyStoreTheModuleHandle)
{
    const HMODULE otherHandle = reinterpret_cast<HMODULE>(0x50000000);
    // Windows defines the reasons 0 to 3; 4 and 0xFFFFFFFF lie outside them and must be treated
    // like the thread reasons.
    for (DWORD reason : {static_cast<DWORD>(DLL_THREAD_ATTACH), static_cast<DWORD>(DLL_THREAD_DETACH),
                         static_cast<DWORD>(4), static_cast<DWORD>(0xFFFFFFFF)}) {
        SCOPED_TRACE(reason);
        SetUp();
        platformEvents.clear();
        // Both directories offer a runtime, so a search started by mistake would succeed and show
        // in the events.
        scriptLoads(kWindowsRuntime, kSystemRuntime);
        // Set to a handle other than the one passed in, so the check below can tell that it was
        // stored.
        driverBinding.ownModule = kOwnModule;
        driverBinding.driverModule = kWindowsRuntime;

        EXPECT_EQ(DllMain(reinterpret_cast<HINSTANCE>(otherHandle), reason, nullptr), TRUE);

        // Completely empty: not even the call that turns off the thread notifications may be made
        // again.
        EXPECT_EQ(platformEvents, std::vector<std::string>{});
        EXPECT_EQ(driverBinding.ownModule, otherHandle);
        EXPECT_EQ(driverBinding.driverModule, kWindowsRuntime);
    }
}

}  // namespace
