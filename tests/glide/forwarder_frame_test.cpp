/*
 * Calls the exported forwarders with raw argument words and checks what reaches the runtime and
 * what comes back. A call goes from kModuleExports through the slot of the same index in
 * driverBinding.table to a recorder, which notes the call in receivedCalls and hands back
 * recorderResult. With the slot of a guarded row empty, a warning box shows up in platformEvents
 * instead. These are globals, so the fixture resets the binding, the warning record and the calls
 * around each test, and loops over several rows clear the logs they count.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "argument_words.h"
#include "driver_binding.h"
#include "entry_table.h"
#include "forwarders.h"
#include "handed_back_result.h"
#include "module_exports.h"
#include "row_recorders.h"
#include "scripted_binding_platform.h"
#include "word_call.h"

namespace {

// An Unguarded row counts as a forwarder too, so it is held to the filled-slot test; the
// empty-slot test asks isGuarded instead.
bool isForwarder(const GlideEntry& entry)
{
    return entry.handling != Handling::Windowed;
}

// Copying just the words counted by the recorder lets one vector comparison check both their
// number and their values.
std::vector<std::uint32_t> receivedWords(const ReceivedCall& call)
{
    return std::vector<std::uint32_t>(call.words, call.words + call.wordCount);
}

// Takes the undecorated name and adds the underscore itself: "grSstIdle" gives "Error calling:
// _grSstIdle".
std::string missingEntryBox(const char* functionName)
{
    return messageBoxEvent(nullptr, std::string("Error calling: _") + functionName, "Error in velvanta", 0x30);
}

// The same index selects the export, the table row, the slot and the recorder. The callee removes
// its own arguments, as the @ suffix shows, so words must hold exactly as many as the row takes
// for stackImbalance to stay zero.
WordCallOutcome callRow(int index, const std::vector<std::uint32_t>& words)
{
    return callWithWords(kModuleExports[index], words.data(), static_cast<int>(words.size()));
}

// Every slot holds the recorder of its own row, so a forwarder that read
// another row's slot would be caught by the index the recorder notes.
class ForwarderFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&driverBinding, 0, sizeof driverBinding);
        for (int index = 0; index < kEntryCount; ++index) {
            driverBinding.table[index] = const_cast<void*>(kRowRecorders[index]);
        }
        // This record remembers which optional entries have already warned. Left over from an
        // earlier test, it would suppress the first box that the tests below expect.
        missingEntryWarnings = MissingEntryWarnings{};
        receivedCalls.clear();
    }
    // Takes the recorder pointers out of the global binding, so that tests outside this fixture do
    // not find them there.
    void TearDown() override
    {
        std::memset(&driverBinding, 0, sizeof driverBinding);
        missingEntryWarnings = MissingEntryWarnings{};
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the scripted platform
    // is in place for the whole test.
    ScopedScriptedPlatform platform;
};

TEST_F(ForwarderFrameTest, FilledSlotGetsTheWordsBitForBitAndItsResultComesBackUntouched)
{
    for (int index = 0; index < kEntryCount; ++index) {
        const GlideEntry& entry = kEntryList[index];
        if (!isForwarder(entry)) {
            continue;
        }
        SCOPED_TRACE(entry.decoratedName);
        receivedCalls.clear();
        // A float row gets a bit pattern from the float list, as its result travels on the
        // floating-point stack and not in eax.
        recorderResult = entry.resultKind == ResultKind::Float ? kFloatResultPatterns[0] : telltaleResultForRow(index);
        std::vector<std::uint32_t> words = telltaleWordsForRow(index);

        WordCallOutcome outcome = callRow(index, words);

        // ASSERT ends the whole test when no call or more than one arrived, because the lines
        // below read element 0.
        ASSERT_EQ(receivedCalls.size(), 1u);
        EXPECT_EQ(receivedCalls[0].index, index);
        // The expected words are not always those passed: guTexAllocateMemory has its second word
        // cut to a byte on the way.
        EXPECT_EQ(receivedWords(receivedCalls[0]), wordsTheRuntimeReceives(index, words));
        EXPECT_EQ(outcome.stackImbalance, 0);
        EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
        EXPECT_TRUE(platformEvents.empty());
        expectResultHandedBack(outcome, entry.resultKind, recorderResult);
    }
}

TEST_F(ForwarderFrameTest, FloatResultBitsSurviveTheForwarder)
{
    const int index = EntryIndex::guFogTableIndexToW;
    for (std::uint32_t pattern : kFloatResultPatterns) {
        SCOPED_TRACE(pattern);
        recorderResult = pattern;
        WordCallOutcome outcome = callRow(index, {0x7F800001u});
        EXPECT_EQ(outcome.floatsPushed, 1);
        // Compared as bits, because a NaN never equals itself as a float and loading and storing
        // one can alter its bits.
        EXPECT_EQ(outcome.floatBits, pattern);
    }
}

TEST_F(ForwarderFrameTest, ByteParameterReachesTheRuntimeAsItsLowEightBits)
{
    std::vector<std::uint32_t> words;
    for (std::uint32_t word = 1; word <= 15; ++word) {
        // Gives fifteen different words, from 0x11111111 to 0xFFFFFFFF without overflow, so a
        // shifted or swapped argument shows.
        words.push_back(0x11111111u * word);
    }
    // The low bytes are 0x9C, 0xFF, 0x80 and 0x00. 0x80 would show a sign extension, which gives
    // 0xFFFFFF80, and the last value must arrive as zero although its upper bits are set.
    for (std::uint32_t second : {0xABCDEF9Cu, 0x000001FFu, 0x00000080u, 0xFFFFFF00u}) {
        SCOPED_TRACE(second);
        receivedCalls.clear();
        words[1] = second;
        recorderResult = 0x12345678u;

        WordCallOutcome outcome = callRow(EntryIndex::guTexAllocateMemory, words);

        std::vector<std::uint32_t> expected = words;
        expected[1] = second & 0xFFu;
        ASSERT_EQ(receivedCalls.size(), 1u);
        EXPECT_EQ(receivedWords(receivedCalls[0]), expected);
        EXPECT_EQ(outcome.eax, 0x12345678u);
        EXPECT_EQ(outcome.stackImbalance, 0);
        EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
    }
}

// A required entry warns at every call; an optional one, which a runtime may
// well lack, at its first only. Every call gives the zero.
TEST_F(ForwarderFrameTest, EmptySlotWarnsThenGivesTheZeroOfItsResultKind)
{
    for (int index = 0; index < kEntryCount; ++index) {
        const GlideEntry& entry = kEntryList[index];
        if (!isGuarded(entry.handling)) {
            continue;
        }
        SCOPED_TRACE(entry.decoratedName);
        receivedCalls.clear();
        platformEvents.clear();
        driverBinding.table[index] = nullptr;
        const std::string box = missingEntryBox(entry.functionName);
        const bool optional = entry.handling == Handling::Optional;

        for (int call = 1; call <= 3; ++call) {
            SCOPED_TRACE(call);
            WordCallOutcome outcome = callRow(index, telltaleWordsForRow(index));

            // The events add up over the three calls: a required row has one, two, then three
            // boxes, an optional row still one.
            EXPECT_EQ(platformEvents, std::vector<std::string>(optional ? 1 : call, box));
            EXPECT_TRUE(receivedCalls.empty());
            EXPECT_EQ(outcome.stackImbalance, 0);
            EXPECT_EQ(changedCalleeSavedRegisters(outcome), "");
            switch (entry.resultKind) {
            case ResultKind::Word:
                EXPECT_EQ(outcome.eax, 0u);
                EXPECT_EQ(outcome.floatsPushed, 0);
                break;
            case ResultKind::HalfWord:
                // A 16-bit result occupies only the low half of eax, so the upper half is not
                // checked.
                EXPECT_EQ(outcome.eax & 0xFFFFu, 0u);
                EXPECT_EQ(outcome.floatsPushed, 0);
                break;
            case ResultKind::Float:
                EXPECT_EQ(outcome.floatsPushed, 1);
                // The bit test also rules out -0.0, which is 0x80000000 but compares equal to zero
                // as a float.
                EXPECT_EQ(outcome.floatBits, 0u) << "+0.0";
                break;
            // A function without a result may leave anything in eax; a value left on the
            // floating-point stack would still be an error.
            case ResultKind::Void:
                EXPECT_EQ(outcome.floatsPushed, 0);
                break;
            }
        }
        driverBinding.table[index] = const_cast<void*>(kRowRecorders[index]);
    }
}

TEST_F(ForwarderFrameTest, WarningNamesTheEntryAsTheUserReadsIt)
{
    const struct {
        int index;
        const char* text;
    } cases[] = {
        {EntryIndex::grLfbConstantAlpha, "Error calling: _grLfbConstantAlpha"},
        {EntryIndex::grDrawTriangle, "Error calling: _grDrawTriangle"},
        {EntryIndex::ConvertAndDownloadRle, "Error calling: _ConvertAndDownloadRle"},
        {EntryIndex::guMPInit, "Error calling: _guMPInit"},
        {EntryIndex::pciMapCardMulti, "Error calling: _pciMapCardMulti"},
    };
    for (const auto& c : cases) {
        platformEvents.clear();
        // The slot can stay empty, since each case uses a row of its own and SetUp fills the table
        // again. The optional rows warn here because this is their first call since the record was
        // reset.
        driverBinding.table[c.index] = nullptr;
        callRow(c.index, telltaleWordsForRow(c.index));
        EXPECT_EQ(platformEvents, std::vector<std::string>{messageBoxEvent(nullptr, c.text, "Error in velvanta", 0x30)});
    }
}

// Every call tests the slot afresh: an empty one warns (a required entry at
// every call, an optional one once per load, each with a box of its own, so
// a game that polls one is not stopped at every call), and one found filled
// later reaches the runtime.
TEST_F(ForwarderFrameTest, SlotIsTestedAfreshOnEveryCallAndWarnsAsItsHandlingSays)
{
    const struct {
        int index;
        const char* name;
        bool warnsOnce;
    } rows[] = {
        {EntryIndex::grSstIdle, "grSstIdle", false},
        {EntryIndex::pioInByte, "pioInByte", true},
        // After another optional entry has warned.
        {EntryIndex::guMPInit, "guMPInit", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        platformEvents.clear();
        receivedCalls.clear();
        const std::string box = missingEntryBox(row.name);
        // Gives the boxes expected after that many calls on an empty slot: boxes(2) is two for
        // grSstIdle and one for pioInByte.
        auto boxes = [&](std::size_t calls) { return std::vector<std::string>(row.warnsOnce ? 1 : calls, box); };
        const std::vector<std::uint32_t> words = telltaleWordsForRow(row.index);

        driverBinding.table[row.index] = nullptr;
        callRow(row.index, words);
        callRow(row.index, words);
        EXPECT_EQ(platformEvents, boxes(2));

        driverBinding.table[row.index] = const_cast<void*>(kRowRecorders[row.index]);
        callRow(row.index, words);
        // Still boxes(2), because the call through the filled slot adds none.
        EXPECT_EQ(platformEvents, boxes(2));
        ASSERT_EQ(receivedCalls.size(), 1u);
        EXPECT_EQ(receivedCalls[0].index, row.index);

        driverBinding.table[row.index] = nullptr;
        callRow(row.index, words);
        // This is the fourth call but the third on an empty slot, hence boxes(3). For an optional
        // row that is still one box: a filled slot in between does not bring its warning back.
        EXPECT_EQ(platformEvents, boxes(3));
        EXPECT_EQ(receivedCalls.size(), 1u);
        driverBinding.table[row.index] = const_cast<void*>(kRowRecorders[row.index]);
    }
}

}  // namespace
