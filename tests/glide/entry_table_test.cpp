#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

#include "entry_table.h"
#include "ordinal_order.h"

TEST(EntryTable, RowsArePositionedOneToN)
{
    for (int i = 0; i < kEntryCount; ++i) {
        EXPECT_EQ(kEntryList[i].position, i + 1);
    }
}

TEST(EntryTable, NamesAreUniqueAndDecoratedFromFunctionNameAndBytes)
{
    std::set<std::string> functionNames;
    std::set<std::string> decoratedNames;
    for (const GlideEntry& entry : kEntryList) {
        EXPECT_TRUE(functionNames.insert(entry.functionName).second) << entry.functionName;
        EXPECT_TRUE(decoratedNames.insert(entry.decoratedName).second) << entry.decoratedName;
        EXPECT_EQ(std::string(entry.decoratedName),
                  "_" + std::string(entry.functionName) + "@" + std::to_string(entry.argumentBytes));
        EXPECT_EQ(entry.argumentBytes % 4, 0) << entry.functionName;
        EXPECT_LE(entry.argumentBytes, 64) << entry.functionName;
    }
}

TEST(EntryTable, MessageTextsNameTheFunction)
{
    const GlideEntry& hints = kEntryList[EntryIndex::grHints];
    EXPECT_STREQ(loadFailureText(hints).characters, "Error loading symbol \"grHints\" from glide2x.dll");
    EXPECT_STREQ(missingEntryText(hints).characters, "Error calling: _grHints");
    EXPECT_STREQ(missingEntryText(kEntryList[EntryIndex::ConvertAndDownloadRle]).characters,
                 "Error calling: _ConvertAndDownloadRle");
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

TEST(EntryTable, ResultKindsAndHandlingAsTheInterfaceDefines)
{
    int counts[5][4] = {};
    for (const GlideEntry& entry : kEntryList) {
        ++counts[static_cast<int>(entry.handling)][static_cast<int>(entry.resultKind)];
    }
    auto guarded = [&](ResultKind kind) {
        return counts[static_cast<int>(Handling::Guarded)][static_cast<int>(kind)] +
               counts[static_cast<int>(Handling::GuardedByteSecondArg)][static_cast<int>(kind)];
    };
    EXPECT_EQ(guarded(ResultKind::Word), 20);
    EXPECT_EQ(guarded(ResultKind::HalfWord), 1);
    EXPECT_EQ(guarded(ResultKind::Float), 1);
    EXPECT_EQ(guarded(ResultKind::Void), 87);
    EXPECT_EQ(kEntryList[EntryIndex::guEndianSwapBytes].resultKind, ResultKind::HalfWord);
    EXPECT_EQ(kEntryList[EntryIndex::guFogTableIndexToW].resultKind, ResultKind::Float);
    EXPECT_EQ(kEntryList[EntryIndex::guTexAllocateMemory].handling, Handling::GuardedByteSecondArg);
    for (int index : {EntryIndex::grBufferSwap, EntryIndex::grSstWinOpen, EntryIndex::grSstWinClose,
                      EntryIndex::grSstControl, EntryIndex::grSstQueryHardware, EntryIndex::grSstSelect,
                      EntryIndex::grGammaCorrectionValue, EntryIndex::grGlideShutdown, EntryIndex::grRenderBuffer,
                      EntryIndex::grLfbLock, EntryIndex::grLfbUnlock, EntryIndex::grLfbWriteRegion,
                      EntryIndex::grLfbReadRegion}) {
        EXPECT_EQ(kEntryList[index].handling, Handling::Windowed) << kEntryList[index].functionName;
    }
    for (int index : {EntryIndex::grSstScreenHeight, EntryIndex::grSstScreenWidth}) {
        EXPECT_EQ(kEntryList[index].handling, Handling::Unguarded);
        EXPECT_EQ(kEntryList[index].resultKind, ResultKind::Word);
    }
}

// The required rows come first and the optional ones after them, so the
// ordinals of the required ones never depend on the others.
TEST(EntryTable, OptionalRowsFollowTheRequiredOnesAndGiveAWord)
{
    EXPECT_EQ(kEntryCount - kRequiredEntryCount, 37);
    for (const GlideEntry& entry : kEntryList) {
        SCOPED_TRACE(entry.functionName);
        bool optional = entry.position > kRequiredEntryCount;
        EXPECT_EQ(entry.handling == Handling::Optional, optional);
        EXPECT_TRUE(isGuarded(entry.handling) || !optional);
        if (optional) {
            EXPECT_EQ(entry.resultKind, ResultKind::Word) << "a word zero is what an empty slot gives";
            EXPECT_LE(entry.argumentBytes, 24);
        }
    }
    EXPECT_STREQ(kEntryList[EntryIndex::pciMapCardMulti].decoratedName, "_pciMapCardMulti@24");
    EXPECT_STREQ(kEntryList[EntryIndex::guMPInit].decoratedName, "_guMPInit@0");
}

TEST(EntryTable, ByteOrderOfNamesGivesTheOrdinals)
{
    const std::vector<std::string> names = namesInOrdinalOrder();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kEntryCount));
    EXPECT_EQ(names[0], "_ConvertAndDownloadRle@64");
    EXPECT_EQ(names[1], "_grAADrawLine@8");
    EXPECT_EQ(names[kRequiredEntryCount - 1], "_guTexSource@4");
    EXPECT_EQ(names[kRequiredEntryCount], "_grParameterData@16");
    EXPECT_EQ(names[kRequiredEntryCount + 1], "_grSstConfigPipeline@12");
    EXPECT_EQ(names[kEntryCount - 2], "_pioOutWord@8");
    EXPECT_EQ(names[kEntryCount - 1], "_setConfig@4");
}
