#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "argument_words.h"
#include "box_watcher.h"
#include "entry_table.h"
#include "handed_back_result.h"
#include "module_lookup.h"
#include "runtime_placement.h"
#include "standin_controls.h"
#include "word_call.h"

namespace {

// Our DLL loaded for real with the stand-in in the Windows directory; calls
// go from this test through our exports into the stand-in's log.
struct LoadedPair {
    // Null until the load has succeeded, which is how TearDownTestSuite knows whether there is
    // anything to free.
    HMODULE ours;
    HMODULE standin;
    StandinControls controls;
    // Empty after a good setup. SetUp compares it with "" and so reports the reason in each test.
    std::string failure;
};

LoadedPair pair;

class PassThroughTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Puts the handles back to null, so that a failed placement below leaves nothing for the
        // teardown to free.
        pair = LoadedPair{};
        removePlacedRuntimes();
        if (!placeRuntime(Folder::Windows, Runtime::Standin, &pair.failure)) {
            return;
        }
        // A box raised by a failed load would otherwise hold the test up for good.
        BoxWatcher watcher;
        // The watcher is stopped before the outcome is examined, so firstBox can be read safely
        // for the failure text.
        startWatching(watcher, "Error loading Velvanta");
        pair.ours = LoadLibraryA(libraryPath(Folder::BesideTest).c_str());
        stopWatching(watcher);
        pair.standin = loadedModule(libraryPath(Folder::Windows));
        if (pair.ours == nullptr || pair.standin == nullptr) {
            // The prefix keeps the text from being empty when the load failed without a box, which
            // SetUp would take for success.
            pair.failure = "load failed: " + watcher.firstBox.text;
            return;
        }
        // The cases check the controls they use before each run.
        std::string missing;
        resolveStandinControls(pair.standin, &pair.controls, &missing);
    }
    static void TearDownTestSuite()
    {
        // Our DLL is freed before the files are removed, since Windows does not delete the file of
        // a loaded module.
        if (pair.ours != nullptr) {
            FreeLibrary(pair.ours);
        }
        removePlacedRuntimes();
    }
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test's body, so the tests can use the
        // handles and controls without checking them.
        ASSERT_EQ(pair.failure, "");
        const StandinControls& c = pair.controls;
        ASSERT_TRUE(c.reset && c.callCount && c.call && c.setResult && c.setScreenSize);
        pair.controls.reset();
    }

    // Looks the export up by its decorated name and gives null when our DLL has none, so the first
    // loop over the table asserts on it before calling.
    static const void* ourExport(int index)
    {
        return reinterpret_cast<const void*>(GetProcAddress(pair.ours, kEntryList[index].decoratedName));
    }

    // The word count must match the entry's parameters: a stdcall function pops its own arguments,
    // and a difference appears as stackImbalance.
    static WordCallOutcome callOurs(int index, const std::vector<std::uint32_t>& words)
    {
        return callWithWords(ourExport(index), words.data(), static_cast<int>(words.size()));
    }

    // The stand-in's log as (index, words) pairs.
    static std::vector<std::pair<int, std::vector<std::uint32_t>>> runtimeLog()
    {
        std::vector<std::pair<int, std::vector<std::uint32_t>>> log;
        for (int position = 0; position < pair.controls.callCount(); ++position) {
            StandinCall logged{};
            pair.controls.call(position, &logged);
            // Copies just the words this call was logged with, so a call without arguments yields
            // an empty vector and compares equal to {}.
            log.emplace_back(logged.index, std::vector<std::uint32_t>(logged.words, logged.words + logged.wordCount));
        }
        return log;
    }
};

using Log = std::vector<std::pair<int, std::vector<std::uint32_t>>>;

TEST_F(PassThroughTest, EveryForwarderReachesTheRuntimeBitForBitAndHandsBackItsResult)
{
    for (int index = 0; index < kEntryCount; ++index) {
        const GlideEntry& entry = kEntryList[index];
        if (entry.handling == Handling::Windowed) {
            continue;
        }
        SCOPED_TRACE(entry.decoratedName);
        ASSERT_NE(ourExport(index), nullptr);
        // The log is compared as a whole below, so the previous entry's call has to go first.
        pair.controls.reset();
        // Results other than floats are made from the row, which helps to tell an answer meant for
        // another entry. A float entry gets a bit pattern from the shared float list.
        std::uint32_t result =
            entry.resultKind == ResultKind::Float ? kFloatResultPatterns[1] : telltaleResultForRow(index);
        pair.controls.setResult(index, result);
        std::vector<std::uint32_t> words = telltaleWordsForRow(index);

        WordCallOutcome outcome = callOurs(index, words);

        // One logged call is allowed, under the same index. Its words come from
        // wordsTheRuntimeReceives, so an entry whose words may differ on arrival is described
        // there.
        EXPECT_EQ(runtimeLog(), (Log{{index, wordsTheRuntimeReceives(index, words)}}));
        EXPECT_EQ(outcome.stackImbalance, 0);
        EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
        // Where the result is looked for depends on its kind, since 32-bit code returns floats on
        // the floating-point stack and integers in eax.
        expectResultHandedBack(outcome, entry.resultKind, result);
    }
}

TEST_F(PassThroughTest, FloatResultsComeBackWithTheirBits)
{
    for (std::uint32_t pattern : kFloatResultPatterns) {
        SCOPED_TRACE(pattern);
        pair.controls.setResult(EntryIndex::guFogTableIndexToW, pattern);
        WordCallOutcome outcome = callOurs(EntryIndex::guFogTableIndexToW, {0x80000000u});
        // Exactly one value must be on the floating-point stack: none would mean a lost result,
        // and two a leftover.
        EXPECT_EQ(outcome.floatsPushed, 1);
        EXPECT_EQ(outcome.floatBits, pattern);
    }
}

// The entries the windowed output takes note of still pass every word on
// as it came: a gamma word is never loaded as a float, which would quiet a
// signalling NaN.
TEST_F(PassThroughTest, ObservedEntriesReachTheRuntimeBitForBitAndHandBackItsResult)
{
    for (std::uint32_t gamma : {0x7F800001u, 0x7FA00000u, 0xFFC00001u, 0x80000000u, 0x3FD9999Au, 0x7F800000u, 0u,
                                0xFF800000u, 0x00000001u}) {
        SCOPED_TRACE(gamma);
        pair.controls.reset();
        WordCallOutcome outcome = callOurs(EntryIndex::grGammaCorrectionValue, {gamma});
        EXPECT_EQ(runtimeLog(), (Log{{EntryIndex::grGammaCorrectionValue, {gamma}}}));
        EXPECT_EQ(outcome.stackImbalance, 0);
        EXPECT_EQ(outcome.floatsPushed, 0);
        EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
    }

    std::uint32_t configuration[37] = {};
    auto address = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(configuration));
    for (std::uint32_t where : {address, 0u}) {
        SCOPED_TRACE(where);
        pair.controls.reset();
        pair.controls.setResult(EntryIndex::grSstQueryHardware, 0xC0DE0002u);
        WordCallOutcome queried = callOurs(EntryIndex::grSstQueryHardware, {where});
        EXPECT_EQ(queried.eax, 0xC0DE0002u);
        EXPECT_EQ(queried.stackImbalance, 0);
        EXPECT_EQ(changedCalleeSavedRegisters(queried), "");
        EXPECT_EQ(runtimeLog(), (Log{{EntryIndex::grSstQueryHardware, {where}}}));
    }

    pair.controls.reset();
    WordCallOutcome selected = callOurs(EntryIndex::grSstSelect, {0xFFFFFFFFu});
    EXPECT_EQ(selected.stackImbalance, 0);
    EXPECT_EQ(changedCalleeSavedRegisters(selected), "");
    EXPECT_EQ(runtimeLog(), (Log{{EntryIndex::grSstSelect, {0xFFFFFFFFu}}}));

    // The colour order of LFB writes, before any open and in full screen.
    pair.controls.setScreenSize(64, 48);
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "in full screen" : "before any open");
        if (open) {
            ASSERT_NE(callOurs(EntryIndex::grSstWinOpen, {0, 7, 0, 1, 0, 2, 1}).eax, 0u);
        }
        const std::pair<int, std::vector<std::uint32_t>> calls[] = {
            {EntryIndex::grLfbWriteColorFormat, {0xA5A5A5A5u}},
            {EntryIndex::grLfbWriteColorSwizzle, {0x80000001u, 0xFFFFFFFEu}},
        };
        for (const auto& call : calls) {
            SCOPED_TRACE(kEntryList[call.first].functionName);
            std::size_t logged = runtimeLog().size();
            WordCallOutcome outcome = callOurs(call.first, call.second);
            Log log = runtimeLog();
            EXPECT_EQ(Log(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end()), (Log{call}));
            EXPECT_EQ(outcome.stackImbalance, 0);
            EXPECT_EQ(outcome.floatsPushed, 0);
            EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
        }
    }
}

// The entries that name a buffer, before any open and in full screen: every
// call, of the front buffer too, reaches the runtime word for word and alone
// (no write of ours into the board), and its answer comes back.
TEST_F(PassThroughTest, BufferEntriesReachTheRuntimeUnchangedBeforeAnOpenAndInFullScreen)
{
    // Set before the open below, during which our DLL asks the runtime for the screen's width and
    // height.
    pair.controls.setScreenSize(64, 48);
    // The first word holds the structure's own size in bytes: 5 words of 4 bytes make 20.
    std::uint32_t information[5] = {20, 0, 0, 0, 0};
    // Matches the regions below: 16 by 8 pixels of 2 bytes each, which gives the stride of 32.
    std::uint16_t pixels[16 * 8] = {};
    auto where = [](const void* pointer) { return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer)); };
    // The round without an open has to come first, because the second one opens the screen and
    // leaves it open.
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "in full screen" : "before any open");
        if (open) {
            // The window word is 0, which makes this a full screen open and not a windowed one.
            ASSERT_NE(callOurs(EntryIndex::grSstWinOpen, {0, 7, 0, 2, 0, 2, 1}).eax, 0u);
        }
        for (std::uint32_t buffer : {0u, 1u}) {
            SCOPED_TRACE(buffer == 0 ? "front buffer" : "back buffer");
            // Each lock is followed by the unlock of the same kind and buffer, so no lock is left
            // over for the next round.
            const std::pair<int, std::vector<std::uint32_t>> calls[] = {
                {EntryIndex::grLfbReadRegion, {buffer, 3, 2, 16, 8, 32, where(pixels)}},
                {EntryIndex::grLfbWriteRegion, {buffer, 3, 2, 0, 16, 8, 32, where(pixels)}},
                {EntryIndex::grLfbLock, {1, buffer, 0, 0, 0, where(information)}},
                {EntryIndex::grLfbUnlock, {1, buffer}},
                {EntryIndex::grLfbLock, {0x10, buffer, 0xFF, 1, 1, where(information)}},
                {EntryIndex::grLfbUnlock, {0x10, buffer}},
                {EntryIndex::grRenderBuffer, {buffer}},
                {EntryIndex::grRenderBuffer, {1 - buffer}},
            };
            for (const auto& call : calls) {
                SCOPED_TRACE(kEntryList[call.first].functionName);
                std::uint32_t result = telltaleResultForRow(call.first);
                pair.controls.setResult(call.first, result);
                // The log grows through the whole test, so its length before the call marks where
                // this call's part begins. With 2 calls logged, the comparison starts at position
                // 2.
                std::size_t logged = runtimeLog().size();
                WordCallOutcome outcome = callOurs(call.first, call.second);
                Log log = runtimeLog();
                // The new part must be this one call, so an additional call of ours, such as a
                // write into the front buffer, would make it longer and fail.
                EXPECT_EQ(Log(log.begin() + static_cast<std::ptrdiff_t>(logged), log.end()), (Log{call}));
                EXPECT_EQ(outcome.stackImbalance, 0);
                EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
                expectResultHandedBack(outcome, kEntryList[call.first].resultKind, result);
            }
        }
    }
}

TEST_F(PassThroughTest, FullScreenOpenControlSwapAndCloseReachTheRuntimeUnchanged)
{
    pair.controls.setScreenSize(640, 480);
    // Apart from the window word, 0 for full screen, these are bit patterns picked out by their
    // form, not sensible arguments: a signalling NaN, a lone sign bit, all ones. A word that was
    // converted or checked on the way would arrive changed.
    const std::vector<std::uint32_t> openWords = {0, 0x0000000Cu, 0x7F800001u, 0x80000000u,
                                                  0xDEADBEEFu, 0xFFFFFFFFu, 0x00000001u};
    WordCallOutcome opened = callOurs(EntryIndex::grSstWinOpen, openWords);
    EXPECT_NE(opened.eax, 0u);
    EXPECT_EQ(opened.stackImbalance, 0);
    EXPECT_EQ(changedCalleeSavedRegisters(opened), "");
    // The order counts here: the open goes first, and the two questions about the screen's size
    // follow it, once each.
    EXPECT_EQ(runtimeLog(), (Log{{EntryIndex::grSstWinOpen, openWords},
                                 {EntryIndex::grSstScreenWidth, {}},
                                 {EntryIndex::grSstScreenHeight, {}}}));

    // Drops the three calls of the open, so the last comparison covers just the control, the swap
    // and the close.
    pair.controls.reset();
    pair.controls.setResult(EntryIndex::grSstControl, 0xC0DE0001u);
    WordCallOutcome controlled = callOurs(EntryIndex::grSstControl, {0x7F800001u});
    WordCallOutcome swapped = callOurs(EntryIndex::grBufferSwap, {0x80000003u});
    WordCallOutcome closed = callOurs(EntryIndex::grSstWinClose, {});
    EXPECT_EQ(controlled.eax, 0xC0DE0001u);
    // Checks the three outcomes after all the calls are made. grBufferSwap and grSstWinClose have
    // no result to compare, so the stack and the registers are what is left to look at.
    for (const WordCallOutcome& outcome : {controlled, swapped, closed}) {
        EXPECT_EQ(outcome.stackImbalance, 0);
        EXPECT_EQ(outcome.floatsPushed, 0);
        EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
    }
    // In full screen the swap and the close bring no calls of our own with them: three calls in,
    // the same three out, in order.
    EXPECT_EQ(runtimeLog(), (Log{{EntryIndex::grSstControl, {0x7F800001u}},
                                 {EntryIndex::grBufferSwap, {0x80000003u}},
                                 {EntryIndex::grSstWinClose, {}}}));
}

}  // namespace
