#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "entry_table.h"
#include "ordinal_order.h"

// The decorated names a game links against, written out as the Glide 2.x
// headers declare each function: a sample of every argument size in use.
TEST(EntryTable, NamesAreUniqueAndAreTheOnesGamesLinkAgainst)
{
    std::set<std::string> functionNames;
    std::set<std::string> decoratedNames;
    for (const GlideEntry& entry : kEntryList) {
        // The second member of what insert returns is false when the name is already in the set,
        // so a duplicate fails at its later row and the message prints it.
        EXPECT_TRUE(functionNames.insert(entry.functionName).second) << entry.functionName;
        EXPECT_TRUE(decoratedNames.insert(entry.decoratedName).second) << entry.decoratedName;
    }
    // The number after the @ is the size of the arguments in bytes, four for each stack word:
    // _grDrawLine@8 takes two words and _ConvertAndDownloadRle@64 takes sixteen.
    const struct {
        int index;
        const char* decorated;
    } named[] = {
        {EntryIndex::grSstIdle, "_grSstIdle@0"},
        {EntryIndex::grBufferSwap, "_grBufferSwap@4"},
        {EntryIndex::grDrawLine, "_grDrawLine@8"},
        {EntryIndex::grDrawTriangle, "_grDrawTriangle@12"},
        {EntryIndex::grBufferClear, "_grBufferClear@12"},
        {EntryIndex::grSstWinOpen, "_grSstWinOpen@28"},
        {EntryIndex::grLfbReadRegion, "_grLfbReadRegion@28"},
        {EntryIndex::grTexDownloadMipMapLevelPartial, "_grTexDownloadMipMapLevelPartial@40"},
        {EntryIndex::ConvertAndDownloadRle, "_ConvertAndDownloadRle@64"},
        {EntryIndex::guEndianSwapBytes, "_guEndianSwapBytes@4"},
        {EntryIndex::pciLinearRangeSetPermission, "_pciLinearRangeSetPermission@12"},
    };
    for (const auto& sample : named) {
        EXPECT_STREQ(kEntryList[sample.index].decoratedName, sample.decorated);
    }
}

TEST(EntryTable, MessageTextsNameTheFunction)
{
    const GlideEntry& hints = kEntryList[EntryIndex::grHints];
    // The load text quotes the bare function name, while the missing-entry text puts an underscore
    // before it and leaves out the @ and the size.
    EXPECT_STREQ(loadFailureText(hints).characters, "Error loading symbol \"grHints\" from glide2x.dll");
    EXPECT_STREQ(missingEntryText(hints).characters, "Error calling: _grHints");
    EXPECT_STREQ(missingEntryText(kEntryList[EntryIndex::ConvertAndDownloadRle]).characters,
                 "Error calling: _ConvertAndDownloadRle");
    // An Unguarded row and a Windowed one have no missing-entry text, and they give an empty
    // string rather than a null pointer, which EXPECT_STREQ would tell apart.
    EXPECT_STREQ(missingEntryText(kEntryList[EntryIndex::grSstScreenWidth]).characters, "");
    EXPECT_STREQ(missingEntryText(kEntryList[EntryIndex::grBufferSwap]).characters, "");
    // The longest name fits whole, in both texts.
    const GlideEntry& longest = kEntryList[EntryIndex::grTexDownloadMipMapLevelPartial];
    EXPECT_STREQ(loadFailureText(longest).characters,
                 "Error loading symbol \"grTexDownloadMipMapLevelPartial\" from glide2x.dll");
    EXPECT_STREQ(missingEntryText(longest).characters, "Error calling: _grTexDownloadMipMapLevelPartial");
    EXPECT_STREQ(missingEntryText(kEntryList[EntryIndex::pciLinearRangeSetPermission]).characters,
                 "Error calling: _pciLinearRangeSetPermission");
}

// Each row's result and handling as the interface declares the function,
// a sample of every kind, written out rather than counted from the list.
TEST(EntryTable, ResultKindsAndHandlingAsTheInterfaceDefines)
{
    const struct {
        int index;
        ResultKind result;
        Handling handling;
    } rows[] = {
        {EntryIndex::grDrawLine, ResultKind::Void, Handling::Guarded},
        {EntryIndex::grSstQueryBoards, ResultKind::Word, Handling::Guarded},
        {EntryIndex::guEndianSwapBytes, ResultKind::HalfWord, Handling::Guarded},
        {EntryIndex::guFogTableIndexToW, ResultKind::Float, Handling::Guarded},
        {EntryIndex::guTexAllocateMemory, ResultKind::Word, Handling::GuardedByteSecondArg},
        {EntryIndex::grSstScreenWidth, ResultKind::Word, Handling::Unguarded},
        {EntryIndex::grSstScreenHeight, ResultKind::Word, Handling::Unguarded},
        {EntryIndex::grBufferSwap, ResultKind::Void, Handling::Windowed},
        {EntryIndex::grSstWinOpen, ResultKind::Word, Handling::Windowed},
        {EntryIndex::grSstWinClose, ResultKind::Void, Handling::Windowed},
        {EntryIndex::grSstControl, ResultKind::Word, Handling::Windowed},
        {EntryIndex::grSstQueryHardware, ResultKind::Word, Handling::Windowed},
        {EntryIndex::grSstSelect, ResultKind::Void, Handling::Windowed},
        {EntryIndex::grGammaCorrectionValue, ResultKind::Void, Handling::Windowed},
        {EntryIndex::grGlideShutdown, ResultKind::Void, Handling::Windowed},
        {EntryIndex::grRenderBuffer, ResultKind::Void, Handling::Windowed},
        {EntryIndex::grLfbLock, ResultKind::Word, Handling::Windowed},
        {EntryIndex::grLfbUnlock, ResultKind::Word, Handling::Windowed},
        {EntryIndex::grLfbWriteRegion, ResultKind::Word, Handling::Windowed},
        {EntryIndex::grLfbReadRegion, ResultKind::Word, Handling::Windowed},
        {EntryIndex::grLfbWriteColorFormat, ResultKind::Void, Handling::Windowed},
        {EntryIndex::grLfbWriteColorSwizzle, ResultKind::Void, Handling::Windowed},
        {EntryIndex::pioInByte, ResultKind::Word, Handling::Optional},
    };
    for (const auto& row : rows) {
        const GlideEntry& entry = kEntryList[row.index];
        EXPECT_EQ(entry.resultKind, row.result) << entry.functionName;
        EXPECT_EQ(entry.handling, row.handling) << entry.functionName;
    }
}

// The required rows come first and the optional ones after them, so the
// ordinals of the required ones never depend on the others.
TEST(EntryTable, OptionalRowsFollowTheRequiredOnesAndGiveAWord)
{
    // The literal pins the number of optional rows, so adding or removing one fails here until the
    // number is changed too.
    EXPECT_EQ(kEntryCount - kRequiredEntryCount, 37);
    for (const GlideEntry& entry : kEntryList) {
        SCOPED_TRACE(entry.functionName);
        // Positions count from one, so the last required row has position kRequiredEntryCount and
        // the first optional row is one above it.
        bool optional = entry.position > kRequiredEntryCount;
        // Comparing the two truth values checks both directions: no optional row among the
        // required ones, and no other handling after them.
        EXPECT_EQ(entry.handling == Handling::Optional, optional);
        // Only optional rows can fail this; a required row passes whether or not it is guarded.
        EXPECT_TRUE(isGuarded(entry.handling) || !optional);
        if (optional) {
            EXPECT_EQ(entry.resultKind, ResultKind::Word) << "a word zero is what an empty slot gives";
            // 24 bytes are six stack words, which pciMapCardMulti uses in full.
            EXPECT_LE(entry.argumentBytes, 24);
        }
    }
    EXPECT_STREQ(kEntryList[EntryIndex::pciMapCardMulti].decoratedName, "_pciMapCardMulti@24");
    EXPECT_STREQ(kEntryList[EntryIndex::guMPInit].decoratedName, "_guMPInit@0");
}

TEST(EntryTable, ByteOrderOfNamesGivesTheOrdinals)
{
    const std::vector<std::string> names = namesInOrdinalOrder();
    // ASSERT leaves the test on a wrong size, since the indexing below would otherwise read past
    // the end of the vector.
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kEntryCount));
    // Upper case sorts before lower case in byte order, so the C of _ConvertAndDownloadRle comes
    // ahead of the g of the gr names.
    EXPECT_EQ(names[0], "_ConvertAndDownloadRle@64");
    EXPECT_EQ(names[1], "_grAADrawLine@8");
    EXPECT_EQ(names[kRequiredEntryCount - 1], "_guTexSource@4");
    // The order starts again at the first optional name: _grParameterData would sort before
    // _guTexSource in a single run, yet it has to follow it.
    EXPECT_EQ(names[kRequiredEntryCount], "_grParameterData@16");
    EXPECT_EQ(names[kRequiredEntryCount + 1], "_grSstConfigPipeline@12");
    EXPECT_EQ(names[kEntryCount - 2], "_pioOutWord@8");
    EXPECT_EQ(names[kEntryCount - 1], "_setConfig@4");
}
