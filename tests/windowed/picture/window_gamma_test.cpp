// The gamma the window shows: the board told from the application's query,
// the value in force, the player's overrides, the screen-ramp rule, and the
// picture each desktop depth gets.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "board_gamma_formula.h"
#include "observed_entries.h"
#include "windowed_fixture.h"

namespace {

using WindowGammaTest = WindowedTest;
using Words = std::vector<std::uint32_t>;

constexpr std::uint32_t kTypeVoodoo = 0;
constexpr std::uint32_t kTypeSst96 = 1;
constexpr std::uint32_t kTypeVoodoo2 = 3;

// Copies at most kQueryWords words, so a longer vector is cut off, and a shorter one leaves the
// remaining words at zero.
HardwareQuery queryOf(const Words& words)
{
    HardwareQuery query{};
    std::memcpy(query.words, words.data(), std::min(words.size(), std::size_t(kQueryWords)) * 4);
    return query;
}

// Word 0 counts the boards. Each board's words start at 1 + index x kQueryWordsPerBoard, with the
// type first and the revision two words later. The vector from oneBoardQuery must already be long
// enough for the second board, because indexing does not grow it.
Words twoBoards(std::uint32_t firstType, std::uint32_t firstRevision, std::uint32_t secondType,
                std::uint32_t secondRevision)
{
    Words words = oneBoardQuery(firstType, firstRevision);
    words[0] = 2;
    words[1 + kQueryWordsPerBoard] = secondType;
    words[1 + kQueryWordsPerBoard + 2] = secondRevision;
    return words;
}

TEST(BoardKind, ToldFromTheQueryResultAndTheSelectedBoard)
{
    struct Case {
        const char* what;
        Words words;
        std::uint32_t board;
        BoardKind kind;
    };
    // Type 0 alone does not settle the kind: revisions 1 and 2 mean Voodoo Graphics, 0x84 and
    // 0x104 mean Voodoo2, and 3 means no known board. A selected index must also be described by
    // the result, so index 1 of a one-board query gives None, and so does index 4 even when the
    // count word says 5.
    const Case cases[] = {
        {"Voodoo Graphics, fbiRev 1", oneBoardQuery(kTypeVoodoo, 1), 0, BoardKind::VoodooGraphics},
        {"Voodoo Graphics, fbiRev 2", oneBoardQuery(kTypeVoodoo, 2), 0, BoardKind::VoodooGraphics},
        {"Voodoo2 as type 0, one texel unit", oneBoardQuery(kTypeVoodoo, 0x84), 0, BoardKind::Voodoo2},
        {"Voodoo2 as type 0, two texel units", oneBoardQuery(kTypeVoodoo, 0x104), 0, BoardKind::Voodoo2},
        {"Voodoo2 as its own type", oneBoardQuery(kTypeVoodoo2, 4), 0, BoardKind::Voodoo2},
        {"Rush", oneBoardQuery(kTypeSst96, 1), 0, BoardKind::Rush},
        {"type 0 of an unknown revision", oneBoardQuery(kTypeVoodoo, 3), 0, BoardKind::None},
        {"unknown type", oneBoardQuery(2, 1), 0, BoardKind::None},
        {"no board", Words(kQueryWords, 0), 0, BoardKind::None},
        {"a board the result does not describe", oneBoardQuery(kTypeVoodoo, 1), 1, BoardKind::None},
        {"the second of two", twoBoards(kTypeVoodoo, 1, kTypeSst96, 1), 1, BoardKind::Rush},
        {"a fifth board", [] { Words w = oneBoardQuery(kTypeVoodoo, 1); w[0] = 5; return w; }(), 4,
         BoardKind::None},
    };
    for (const Case& sample : cases) {
        EXPECT_EQ(boardKindOf(queryOf(sample.words), sample.board), sample.kind) << sample.what;
    }
}

TEST_F(WindowGammaTest, OnlyAKnownBoardWithAGammaTableGivesTheWindowAGamma)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below can capture nothing and act through the
        // global fake and the entry points.
        void (*arrange)();
        bool gamma;
    };
    const Case cases[] = {
        {"no query", [] {}, false},
        {"Voodoo Graphics", [] { queryBoard(oneBoardQuery(kTypeVoodoo, 2)); }, true},
        {"Voodoo2", [] { queryBoard(oneBoardQuery(kTypeVoodoo, 0x104)); }, true},
        {"Rush", [] { queryBoard(oneBoardQuery(kTypeSst96, 1)); }, false},
        {"a failed query", [] { queryBoard(oneBoardQuery(kTypeVoodoo, 2), 0); }, false},
        {"a null result array", [] {
             // This case sets up the fake by hand, because it has to pass a null array to the
             // entry itself. The runtime's 1 must still come back to the application, but without
             // words there is no board to tell and so no gamma.
             fake.queryResult = 1;
             fake.queryWords = oneBoardQuery(kTypeVoodoo, 2);
             EXPECT_EQ(grSstQueryHardware(nullptr), 1u);
         }, false},
        {"another board selected", [] {
             queryBoard(twoBoards(kTypeVoodoo, 2, kTypeSst96, 1));
             grSstSelect(1);
         }, false},
        {"selected, then queried", [] {
             // The selection comes before any query and has to be remembered: index 1 of the later
             // result is the Voodoo Graphics, while index 0 is a Rush, which would give no gamma.
             grSstSelect(1);
             queryBoard(twoBoards(kTypeSst96, 1, kTypeVoodoo, 1));
         }, true},
        {"a failed query after a good one", [] {
             // The failed query leaves the board told earlier in place. Were its Rush words taken
             // despite the failure, the gamma would disappear.
             queryBoard(oneBoardQuery(kTypeVoodoo, 2));
             queryBoard(oneBoardQuery(kTypeSst96, 1), 0);
         }, true},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        // The board and the selection outlast a single call, so without a fresh start one case's
        // query would decide the next case's result.
        startAfresh();
        sample.arrange();
        ASSERT_EQ(openWindowed(64, 48), 1u);
        EXPECT_EQ(windowGammaTables() != nullptr, sample.gamma);
        // The runtime saw every query and selection as the application made it.
        for (const FakeCall& call : callsNamed("grSstSelect")) {
            EXPECT_EQ(call.arguments, (std::vector<std::uintptr_t>{1}));
        }
    }
}

// The gamma in force, as one channel's value bits; 1 for the raw picture.
std::uint32_t gammaInForce()
{
    // Red can stand for all three channels here, because the steps that use this helper set no
    // override and the application gives one value for all of them.
    return windowGamma.applies ? windowGamma.tablesFor[kRed].valueBits : 1;
}

constexpr std::uint32_t kRaw = 1;
// The exponent bits are all set and the fraction is not zero, but its top bit is clear, which
// makes the NaN a signalling one. Loading it as a float on the x87 unit would set that bit and
// change the word, so it shows whether a value was passed on as plain bits.
constexpr std::uint32_t kSignallingNaN = 0x7F800001;

// Global because the step functions capture nothing. It is emptied for each board, so that it can
// be compared with what the fake runtime received in the same run.
Words givenGammas;

// The application's call, noting the word it gave.
void setGamma(std::uint32_t valueBits)
{
    givenGammas.push_back(valueBits);
    grGammaCorrectionValue(valueBits);
}

TEST_F(WindowGammaTest, ValueInForceFollowsTheOpenAndTheValuesTheBoardDefines)
{
    struct Step {
        const char* what;
        void (*act)();
        std::uint32_t inForce;
    };
    // The steps build on one another, so their order matters. The default holds from the query on,
    // and each windowed open brings it back, dropping a value set earlier. Negative values, -0 and
    // both NaNs leave 2.2 in force, while +0 and +inf are taken. Values set in full screen or
    // after the close do not change what is in force.
    const Step voodooGraphics[] = {
        {"the query", [] { queryBoard(oneBoardQuery(kTypeVoodoo, 1)); }, floatBitsOf(1.7F)},
        {"set before the open", [] { setGamma(floatBitsOf(2.5F)); }, floatBitsOf(1.7F)},
        {"the open: the default", [] { openWindowed(64, 48); }, floatBitsOf(1.7F)},
        {"2.2", [] { setGamma(floatBitsOf(2.2F)); }, floatBitsOf(2.2F)},
        {"-1", [] { setGamma(floatBitsOf(-1.0F)); }, floatBitsOf(2.2F)},
        {"-0", [] { setGamma(0x80000000); }, floatBitsOf(2.2F)},
        {"-inf", [] { setGamma(0xFF800000); }, floatBitsOf(2.2F)},
        {"a quiet NaN", [] { setGamma(0x7FC00000); }, floatBitsOf(2.2F)},
        {"a signalling NaN", [] { setGamma(kSignallingNaN); }, floatBitsOf(2.2F)},
        {"+0", [] { setGamma(0); }, 0},
        {"+inf", [] { setGamma(0x7F800000); }, 0x7F800000},
        {"1e30", [] { setGamma(floatBitsOf(1e30F)); }, floatBitsOf(1e30F)},
        {"the smallest positive value", [] { setGamma(1); }, 1},
        {"0.8", [] { setGamma(floatBitsOf(0.8F)); }, floatBitsOf(0.8F)},
        {"reopened: the default again", [] { openWindowed(80, 60); }, floatBitsOf(1.7F)},
        {"full screen", [] { open(nullptr); }, floatBitsOf(1.7F)},
        {"set in full screen", [] { setGamma(floatBitsOf(3.0F)); }, floatBitsOf(1.7F)},
        {"windowed again", [] { openWindowed(64, 48); }, floatBitsOf(1.7F)},
        {"closed", [] { grSstWinClose(); }, floatBitsOf(1.7F)},
        {"set after the close", [] { setGamma(floatBitsOf(3.0F)); }, floatBitsOf(1.7F)},
    };
    // Voodoo2 follows the same rule with its own default, 1.3. Setting 1.0 in between shows that
    // the second open really restores the default, not merely keeps it.
    const Step voodoo2[] = {
        {"the query", [] { queryBoard(oneBoardQuery(kTypeVoodoo, 0x84)); }, floatBitsOf(1.3F)},
        {"the open", [] { openWindowed(64, 48); }, floatBitsOf(1.3F)},
        {"1.0", [] { setGamma(floatBitsOf(1.0F)); }, floatBitsOf(1.0F)},
        {"reopened", [] { openWindowed(64, 48); }, floatBitsOf(1.3F)},
    };
    // A Rush never gets a gamma here, so every step expects the raw marker, even after a value
    // that the other boards would take.
    const Step rush[] = {
        {"the query", [] { queryBoard(oneBoardQuery(kTypeSst96, 1)); }, kRaw},
        {"the open", [] { openWindowed(64, 48); }, kRaw},
        {"2.2 changes nothing", [] { setGamma(floatBitsOf(2.2F)); }, kRaw},
    };
    struct Board {
        const char* what;
        const Step* steps;
        // The step tables differ in length, so each is passed as a pointer with its count.
        std::size_t count;
    };
    const Board boards[] = {{"Voodoo Graphics", voodooGraphics, std::size(voodooGraphics)},
                            {"Voodoo2", voodoo2, std::size(voodoo2)},
                            {"Rush", rush, std::size(rush)}};
    bool signallingNaNReachedTheRuntime = false;
    for (const Board& board : boards) {
        SCOPED_TRACE(board.what);
        startAfresh();
        givenGammas.clear();
        for (std::size_t i = 0; i < board.count; ++i) {
            const Step& step = board.steps[i];
            SCOPED_TRACE(step.what);
            // The steps of one board run without a reset between them; only a new board starts
            // afresh. A failed step can therefore make later ones fail too, and the first failure
            // is the one to look at.
            step.act();
            EXPECT_EQ(gammaInForce(), step.inForce);
        }
        // Every value reached the runtime as the application gave it, bit for bit.
        EXPECT_EQ(fake.gammaWords, givenGammas);
        // Only the Voodoo Graphics steps give this NaN, so the flag gathers over all boards.
        // Without it, the comparison above could pass even if that step were dropped from the
        // table.
        signallingNaNReachedTheRuntime |=
            std::find(fake.gammaWords.begin(), fake.gammaWords.end(), kSignallingNaN) != fake.gammaWords.end();
    }
    EXPECT_TRUE(signallingNaNReachedTheRuntime);
}

TEST(GammaOverrideText, DecimalNumbersOnly)
{
    struct Case {
        const char* text;
        bool present;
        std::uint64_t numerator;
        std::uint64_t denominator;
    };
    // A leading space and a plus sign are accepted, and text after the number is ignored, so
    // \"1.7x\" reads as 17/10. A minus sign or a lack of digits means there is no override. The
    // value stays an exact fraction, which keeps 1.7 free of float rounding.
    const Case cases[] = {
        {"1.7", true, 17, 10},  {" +2.2", true, 22, 10}, {"2", true, 2, 1},    {"0.50", true, 50, 100},
        {"1.7x", true, 17, 10}, {".5", true, 5, 10},     {"abc", false, 0, 1}, {"", false, 0, 1},
        {"-1", false, 0, 1},    {".", false, 0, 1},
    };
    for (const Case& sample : cases) {
        GammaOverride parsed = parseGammaOverride(sample.text);
        EXPECT_EQ(parsed.present, sample.present) << '"' << sample.text << '"';
        if (sample.present) {
            // Multiplying crosswise compares the values and not their form: 50/100 equals 1/2,
            // since 50 x 2 = 100 x 1. The parser is therefore free to reduce its fractions or
            // leave them as they are.
            EXPECT_EQ(parsed.numerator * sample.denominator, sample.numerator * parsed.denominator)
                << '"' << sample.text << '"';
        }
    }
}

// Every pixel through these tables into 32 bits shows the board's colour.
void expectTablesShow(const GammaTables& tables, const BoardGammaFormula* formulas)
{
    // All 65536 values of a 16-bit pixel are laid out as one long row, so each table entry is used
    // and the row converter is tested along with the tables.
    std::vector<std::uint16_t> pixels(65536);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint16_t>(i);
    }
    std::vector<std::uint32_t> shown(pixels.size());
    convertRowTo32(pixels.data(), shown.data(), static_cast<std::int32_t>(pixels.size()), tables);
    int wrong = 0;
    for (std::size_t pixel = 0; pixel < pixels.size(); ++pixel) {
        std::uint32_t board = boardColourOf(pixels[pixel], formulas);
        // The counter rises only on a mismatch, because && skips the increment otherwise. Every
        // wrong pixel is counted but only the first three are printed, which keeps a broken table
        // from flooding the log.
        if (shown[pixel] != board && ++wrong <= 3) {
            ADD_FAILURE() << "pixel 0x" << std::hex << pixel << " shows 0x" << shown[pixel] << ", the board 0x"
                          << board;
        }
    }
    EXPECT_EQ(wrong, 0);
}

struct EnvironmentSetting {
    const char* name;
    const char* value;
};

TEST_F(WindowGammaTest, PlayersOverridesApplyPerChannelAsOnTheBoard)
{
    struct Case {
        const char* what;
        std::vector<EnvironmentSetting> environment;
        std::uint32_t type;
        std::uint32_t revision;
        // Red, green, blue: value x numerator / denominator.
        ChannelGamma expected[kChannels];
        // The gamma each channel shows.
        float shown[kChannels];
    };
    // A channel without an override keeps the application's 2.0 with the fraction 1/1. On Voodoo
    // Graphics an overridden channel is expected as 1.0 times the override, so the application's
    // value no longer matters to it.
    const std::uint32_t app = floatBitsOf(2.0F);
    const std::uint32_t one = floatBitsOf(1.0F);
    // Each case gives both the stored fraction and the gamma it should amount to. On Voodoo2 the
    // override scales the application's value: 2.6 over the default 1.3 is 260/130 = 2, so green
    // goes from 2.0 to 4.0. The SST_ names have no effect on a Voodoo2, which reads the SSTV2_
    // ones.
    const Case cases[] = {
        {"none", {}, kTypeVoodoo, 1, {{app, 1, 1}, {app, 1, 1}, {app, 1, 1}}, {2.0F, 2.0F, 2.0F}},
        {"SST_GAMMA replaces every value",
         {{"SST_GAMMA", "1.5"}},
         kTypeVoodoo,
         1,
         {{one, 15, 10}, {one, 15, 10}, {one, 15, 10}},
         {1.5F, 1.5F, 1.5F}},
        {"per channel",
         {{"SST_RGAMMA", "1.1"}, {"SST_BGAMMA", "3"}},
         kTypeVoodoo,
         2,
         {{one, 11, 10}, {app, 1, 1}, {one, 3, 1}},
         {1.1F, 2.0F, 3.0F}},
        {"SST_GAMMA wins over a channel's own",
         {{"SST_GGAMMA", "1.1"}, {"SST_GAMMA", "2.4"}},
         kTypeVoodoo,
         1,
         {{one, 24, 10}, {one, 24, 10}, {one, 24, 10}},
         {2.4F, 2.4F, 2.4F}},
        {"Voodoo2 scales by the override over 1.3",
         {{"SSTV2_GGAMMA", "2.6"}},
         kTypeVoodoo,
         0x104,
         {{app, 1, 1}, {app, 260, 130}, {app, 1, 1}},
         {2.0F, 4.0F, 2.0F}},
        {"each board its own names",
         {{"SST_GAMMA", "1.5"}},
         kTypeVoodoo2,
         4,
         {{app, 1, 1}, {app, 1, 1}, {app, 1, 1}},
         {2.0F, 2.0F, 2.0F}},
        {"text that is no number",
         {{"SST_GAMMA", "bright"}},
         kTypeVoodoo,
         1,
         {{app, 1, 1}, {app, 1, 1}, {app, 1, 1}},
         {2.0F, 2.0F, 2.0F}},
    };
    const char* const allNames[] = {"SST_RGAMMA",   "SST_GGAMMA",   "SST_BGAMMA",   "SST_GAMMA",
                                    "SSTV2_RGAMMA", "SSTV2_GGAMMA", "SSTV2_BGAMMA", "SSTV2_GAMMA"};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        // The variables must be in place before the query and the open, because they are read once
        // and then kept.
        for (const EnvironmentSetting& setting : sample.environment) {
            SetEnvironmentVariableA(setting.name, setting.value);
        }
        queryBoard(oneBoardQuery(sample.type, sample.revision));
        ASSERT_EQ(openWindowed(64, 48), 1u);
        grGammaCorrectionValue(app);
        // A null value removes the variable. Removing all eight names before the checks below
        // keeps a failed assertion there from leaving an override set for the tests that follow.
        for (const char* name : allNames) {
            SetEnvironmentVariableA(name, nullptr);
        }
        ASSERT_TRUE(windowGamma.applies);
        for (int channel = 0; channel < kChannels; ++channel) {
            const ChannelGamma& got = windowGamma.tablesFor[channel];
            const ChannelGamma& want = sample.expected[channel];
            EXPECT_EQ(got.valueBits, want.valueBits) << "channel " << channel;
            // Compared crosswise, so that 26/13 would pass for 260/130.
            EXPECT_EQ(got.numerator * want.denominator, want.numerator * got.denominator) << "channel " << channel;
        }
        // And the tables show each channel through its own gamma.
        const BoardGammaFormula formulas[kChannels] = {BoardGammaFormula(sample.shown[kRed]),
                                                       BoardGammaFormula(sample.shown[kGreen]),
                                                       BoardGammaFormula(sample.shown[kBlue])};
        // The fractions above could be right while the tables were built from something else, so
        // the tables are checked by themselves, over every pixel and with a separate formula for
        // each channel.
        expectTablesShow(windowGamma.tables, formulas);
        // Read once per process: a change now is not seen.
        SetEnvironmentVariableA("SST_GAMMA", "0.5");
        SetEnvironmentVariableA("SSTV2_GAMMA", "0.5");
        // The same value is given again because a value call is where a fresh look at the
        // environment would show. Both general names were set to 0.5, so whichever board the case
        // uses, a reread would have changed its channels.
        grGammaCorrectionValue(app);
        // Green is enough here, since SST_GAMMA and SSTV2_GAMMA each act on all three channels of
        // their board.
        EXPECT_EQ(windowGamma.tablesFor[kGreen].numerator * sample.expected[kGreen].denominator,
                  sample.expected[kGreen].numerator * windowGamma.tablesFor[kGreen].denominator);
        SetEnvironmentVariableA("SST_GAMMA", nullptr);
        SetEnvironmentVariableA("SSTV2_GAMMA", nullptr);
    }
}

TEST_F(WindowGammaTest, RuntimeThatSetsTheScreensRampGetsNoGammaOfOursOnTop)
{
    struct Case {
        const char* what;
        bool setsRampAtOpen;
        bool setsRampAtValue;
        bool rampFails;
        bool gammaAfterOpen;
        bool gammaAfterValue;
        // Reopened, the runtime leaving the ramp as it set it.
        bool gammaAtReopen;
    };
    // A ramp that changes during the open or during a value call means the runtime corrects the
    // screen itself, and the window's gamma stops from then on. In the third case the value call
    // leaves the ramp alone, yet the gamma stays off because the open already showed the change.
    // Where the ramp cannot be read no change can be seen, and the gamma stays on.
    const Case cases[] = {
        {"a runtime of the board's own", false, false, false, true, true, true},
        {"the default on the screen's ramp", true, true, false, false, false, false},
        {"the default on the screen's ramp, once", true, false, false, false, false, false},
        {"only the value on the screen's ramp", false, true, false, true, false, false},
        {"no ramp to read", true, true, true, true, true, true},
    };
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fake.rampFails = sample.rampFails;
        queryBoard(oneBoardQuery(kTypeVoodoo, 2));
        fake.runtimeSetsScreenRamp = sample.setsRampAtOpen;
        ASSERT_EQ(openWindowed(64, 48), 1u);
        EXPECT_EQ(windowGammaTables() != nullptr, sample.gammaAfterOpen);
        fake.runtimeSetsScreenRamp = sample.setsRampAtValue;
        // Cleared so that the order and the counts below concern this one value call and not the
        // reads made during the open.
        fake.calls.clear();
        grGammaCorrectionValue(floatBitsOf(2.2F));
        EXPECT_EQ(windowGammaTables() != nullptr, sample.gammaAfterValue);
        // The ramp is read before and after the value reached the runtime.
        std::vector<std::string> names = callNames();
        // An entry that was never called gives the length of the list as its position. A missing
        // ramp read would therefore fail the comparison below, not pass unnoticed.
        auto value = std::find(names.begin(), names.end(), "grGammaCorrectionValue") - names.begin();
        auto firstRamp = std::find(names.begin(), names.end(), "GetDeviceGammaRamp") - names.begin();
        EXPECT_LT(firstRamp, value);
        // A failed first read has nothing to be compared with, so no second one follows. Otherwise
        // two reads are expected, even in the cases where the open has already settled the matter.
        EXPECT_EQ(countCalls("GetDeviceGammaRamp"), sample.rampFails ? 1 : 2);
        // Reading the ramp needs a DC, and each one taken must be given back, also when the read
        // fails.
        EXPECT_EQ(countCalls("GetDC"), countCalls("ReleaseDC"));

        // Seen once, it holds for the process: no gamma of ours on top of
        // the ramp the runtime left set.
        fake.runtimeSetsScreenRamp = false;
        grSstWinClose();
        ASSERT_EQ(openWindowed(80, 60), 1u);
        EXPECT_EQ(windowGammaTables() != nullptr, sample.gammaAtReopen);
        // Another value must not bring the gamma back once it is off, nor switch it off where it
        // still applies.
        grGammaCorrectionValue(floatBitsOf(1.0F));
        EXPECT_EQ(windowGammaTables() != nullptr, sample.gammaAtReopen);
    }
}

TEST_F(WindowGammaTest, FullScreenValuesOnlyReachTheRuntime)
{
    queryBoard(oneBoardQuery(kTypeVoodoo, 2));
    open(nullptr);
    fake.calls.clear();
    grGammaCorrectionValue(floatBitsOf(2.2F));
    // The exact list of calls shows that no DC is taken and no ramp read: in full screen the value
    // goes straight through.
    EXPECT_EQ(callNames(), (std::vector<std::string>{"grGammaCorrectionValue"}));
}

TEST_F(WindowGammaTest, SurfaceThatCannotBeMadeLeavesTheBoardsOutputOn)
{
    struct Failure {
        const char* what;
        // Points into the global fake, so one loop can raise different failures. The flag is
        // raised after startAfresh, and so is not lost in the reset.
        bool* flag;
    };
    const Failure failures[] = {
        {"the bitmap refused", &fake.dibFails},
        {"the memory DC refused", &fake.memoryDCFails},
        {"the bitmap not selected into the DC", &fake.bitmapSelectFails},
    };
    for (const Failure& failure : failures) {
        for (bool gamma : {false, true}) {
            for (int bits : {16, 32}) {
                SCOPED_TRACE(testing::Message() << failure.what << ", " << (gamma ? "gamma" : "raw") << " picture, "
                                                << bits << " bits");
                startAfresh();
                fake.bitsPerPixel = bits;
                if (gamma) {
                    queryBoard(oneBoardQuery(kTypeVoodoo, 2));
                }
                *failure.flag = true;

                // The open must still succeed for the application, since the board itself opened
                // and only the window's surface could not be made.
                EXPECT_EQ(openWindowed(320, 200), 1u);

                EXPECT_FALSE(windowState.windowed);
                EXPECT_EQ(windowState.surface, nullptr);
                // The frame goes back to the board's own 640 by 480, although the window asked for
                // 320 by 200.
                EXPECT_EQ(windowState.frameWidth, 640);
                EXPECT_EQ(windowState.frameHeight, 480);
                // No grSstControl call means that the board's output was not touched, so the
                // picture stays visible there. The missing grRenderBuffer call likewise means that
                // drawing was not redirected.
                EXPECT_EQ(countCalls("grSstControl"), 0);
                EXPECT_EQ(countCalls("grRenderBuffer"), 0);
                // Each failure comes at a different point, with other objects already made. An
                // empty set shows that the partial work was given back, and the count of stray
                // deletions shows that nothing was deleted that was not out.
                EXPECT_TRUE(fake.liveObjects.empty()) << fake.liveObjects.size() << " objects still out";
                EXPECT_EQ(fake.strayDeletions, 0);
                fake.calls.clear();
                grBufferSwap(1);
                // Later swaps must bypass the window completely, with no read and no blit.
                EXPECT_EQ(callNames(), (std::vector<std::string>{"grBufferSwap"}));
            }
        }
    }
}

// The word the window's bitmap holds at (x, y): 0x00RRGGBB in a 32-bit
// bitmap, the 5:6:5 pixel in a 16-bit one.
std::uint32_t bitmapWordAt(const WindowSurface& surface, int x, int y)
{
    const auto* bytes = static_cast<const unsigned char*>(fake.dibMemory.at(word(surface.bitmap())).bytes.get());
    // The rows are as long as the header's width, not the frame's. With a frame 131 wide the row
    // is 132 pixels, so (2, 1) is element 1 x 132 + 2 = 134. The header's height is negative,
    // which puts the top row first, so y needs no turning round.
    int rowPixels = static_cast<int>(surface.bitmapInfo().header.biWidth);
    if (surface.truecolour()) {
        return reinterpret_cast<const std::uint32_t*>(bytes)[y * rowPixels + x];
    }
    return reinterpret_cast<const std::uint16_t*>(bytes)[y * rowPixels + x];
}

TEST_F(WindowGammaTest, EachDesktopDepthGetsTheBoardsPicture)
{
    struct Case {
        const char* what;
        int bitsPerPixel;
        bool paletteDevice;
        bool board;
        WORD bitmapBits;
    };
    const Case cases[] = {
        {"24 bits", 24, false, true, 32},
        {"32 bits", 32, false, true, 32},
        {"16 bits", 16, false, true, 16},
        {"8 bits, a palette", 8, true, true, 32},
        {"no board at 24 bits: raw, replicated", 24, false, false, 32},
        {"no board at 32 bits: raw, replicated", 32, false, false, 32},
        {"no board at 16 bits: raw, as read", 16, false, false, 16},
        {"no board at 8 bits: raw", 8, true, false, 32},
    };
    // The expected colours come from the formula and not from the window's own tables, so an error
    // in those tables cannot cancel itself out.
    const BoardGammaFormula set(2.2F);
    const BoardGammaFormula channels[kChannels] = {set, set, set};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        fake.bitsPerPixel = sample.bitsPerPixel;
        fake.paletteDevice = sample.paletteDevice;
        fake.screenWidth = 512;
        fake.screenHeight = 384;
        if (sample.board) {
            queryBoard(oneBoardQuery(kTypeVoodoo, 2));
        }
        // A client taller than the 384-row screen gets all of its rows; an
        // odd width leaves a last pixel without a pair.
        ASSERT_EQ(openWindowed(131, 400, 1), 1u);
        // Called in the cases without a board as well, where it must leave the picture raw.
        grGammaCorrectionValue(floatBitsOf(2.2F));
        const WindowSurface& surface = *windowState.surface;
        // Noted after the open and the gamma change, so that the difference below counts only what
        // the swap creates.
        int creations = fake.creations;
        fake.calls.clear();

        grBufferSwap(1);

        EXPECT_EQ(fake.creations - creations, 1) << "only the window DC";
        EXPECT_EQ(fake.lastBitmapInfo.header.biBitCount, sample.bitmapBits);
        EXPECT_EQ(countCalls("SelectPalette") > 0, sample.paletteDevice);
        int wrong = 0;
        for (int y = 0; y < 384; ++y) {
            for (int x = 0; x < 131; ++x) {
                std::uint32_t colour = boardColourOf(boardPixel(x, y), sample.board ? channels : nullptr);
                // A 16-bit bitmap cannot hold the 8-bit channels, so the board's colour is brought
                // to 5:6:5 before it is compared.
                std::uint32_t expected = sample.bitmapBits == 32 ? colour : nearest565(colour);
                if (bitmapWordAt(surface, x, y) != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "(" << x << "," << y << ") holds 0x" << std::hex << bitmapWordAt(surface, x, y)
                                  << ", the board shows 0x" << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(fake.readViolations, 0);
    }
}

TEST_F(WindowGammaTest, ChangesOfGammaAndDepthShowFromTheNextSwapWithoutAllocatingPerFrame)
{
    queryBoard(oneBoardQuery(kTypeVoodoo, 1));
    ASSERT_EQ(openWindowed(64, 48), 1u);
    EXPECT_TRUE(windowState.surface->truecolour()) << "made for this display at the open";
    grBufferSwap(1);
    std::uint32_t before = bitmapWordAt(*windowState.surface, 10, 10);

    grGammaCorrectionValue(floatBitsOf(1.0F));
    grBufferSwap(1);
    const BoardGammaFormula one(1.0F);
    const BoardGammaFormula channels[kChannels] = {one, one, one};
    EXPECT_EQ(bitmapWordAt(*windowState.surface, 10, 10), boardColourOf(boardPixel(10, 10), channels));
    EXPECT_NE(bitmapWordAt(*windowState.surface, 10, 10), before);

    // The player switches the desktop to 16 bits: seen at the first frame a
    // second after the depth was last asked, whose blit already goes through
    // a 16-bit bitmap, made once.
    fake.bitsPerPixel = 16;
    fake.tickCount += kDepthLookMilliseconds;
    int creations = fake.creations;
    grBufferSwap(1);
    EXPECT_FALSE(windowState.surface->truecolour());
    grBufferSwap(1);
    EXPECT_FALSE(windowState.surface->truecolour());
    EXPECT_EQ(fake.creations - creations, 2 + 2) << "two window DCs, one memory DC and one bitmap";
    creations = fake.creations;
    for (int swap = 0; swap < 100; ++swap) {
        grBufferSwap(1);
    }
    EXPECT_EQ(fake.creations - creations, 100) << "only the window DCs";
    grSstWinClose();
    EXPECT_TRUE(fake.liveObjects.empty());
    EXPECT_EQ(fake.strayDeletions, 0);
}

// Frames shown scaled at 24 bits, the latest through a new gamma: whatever
// next shows the frame-sized picture (at its own size, or stretched by GDI
// where no scaled bitmap can be had), or makes the picture for a new depth,
// shows that latest frame through that gamma.
TEST_F(WindowGammaTest, AFrameShownScaledIsTheFrameShownNextFromTheFrameSizedPicture)
{
    struct Case {
        const char* what;
        int bitsPerPixel;  // the display when the frame is next shown 1:1
        bool paletteDevice;
        bool swap;  // a swap, rather than a repaint
        // The height follows as width x 3 / 4, so 64 gives 48, the frame's own size, and 100 gives
        // 75, which needs scaling.
        LONG clientWidth;  // of the frame's shape
        bool refused;  // no bitmap for a scaled picture of the new size
    };
    const Case cases[] = {
        {"a repaint at the frame's size", 24, false, false, 64, false},
        {"a swap at the frame's size", 24, false, true, 64, false},
        {"a repaint stretched by GDI", 24, false, false, 100, true},
        {"a display change to a palette, then a repaint", 8, true, false, 64, false},
        {"a display change to 16 bits, then a repaint", 16, false, false, 64, false},
    };
    const BoardGammaFormula one(1.0F);
    const BoardGammaFormula channels[kChannels] = {one, one, one};
    for (const Case& sample : cases) {
        SCOPED_TRACE(sample.what);
        startAfresh();
        queryBoard(oneBoardQuery(kTypeVoodoo, 1));
        ASSERT_EQ(openWindowed(64, 48), 1u);
        // Twice the frame's size, so both swaps below go through the scaled picture. The
        // frame-sized bitmap could therefore still hold nothing current, or a picture made with
        // the earlier gamma.
        fake.clientRect = RECT{0, 0, 128, 96};
        grBufferSwap(1);
        grGammaCorrectionValue(floatBitsOf(1.0F));
        grBufferSwap(1);
        // Without a scaled bitmap at this point, the case would not test the change from scaled to
        // frame-sized at all.
        ASSERT_NE(windowState.surface->scaledPicture().bitmap, nullptr);

        if (sample.bitsPerPixel != 24) {
            fake.bitsPerPixel = sample.bitsPerPixel;
            fake.paletteDevice = sample.paletteDevice;
            followDisplayChange(kWindow);
        }
        fake.clientRect = RECT{0, 0, sample.clientWidth, sample.clientWidth * 3 / 4};
        // Refused only now, after the scaled bitmap for 128 by 96 was made, so that only the
        // bitmap for the new size is missing.
        fake.dibFails = sample.refused;
        fake.calls.clear();
        if (sample.swap) {
            grBufferSwap(1);
        } else {
            showHeldFrame(kWindow);
        }

        // Shows that the scaled picture is gone and the frame-sized bitmap is the one in use,
        // which makes the comparison below meaningful.
        ASSERT_EQ(windowState.surface->scaledPicture().bitmap, nullptr);
        EXPECT_EQ(countCalls("StretchBlt"), sample.refused ? 1 : 0);
        const WindowSurface& surface = *windowState.surface;
        int wrong = 0;
        for (int y = 0; y < 48; ++y) {
            for (int x = 0; x < 64; ++x) {
                std::uint32_t colour = boardColourOf(boardPixel(x, y), channels);
                std::uint32_t expected = surface.truecolour() ? colour : nearest565(colour);
                if (bitmapWordAt(surface, x, y) != expected && ++wrong <= 3) {
                    ADD_FAILURE() << "(" << x << "," << y << ") holds 0x" << std::hex << bitmapWordAt(surface, x, y)
                                  << ", the board shows 0x" << expected;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST_F(WindowGammaTest, TablesAreMadeWhenTheGammaChangesNeverPerSwap)
{
    struct Step {
        const char* what;
        void (*act)();
        int builds;
    };
    // The steps run in order without a reset. The first open builds nothing, because the query
    // already made the tables for 1.7. The last open builds once, because 2.2 was in force and the
    // default has to come back. Swaps and the change to 16 bits use the tables as they are.
    const Step steps[] = {
        {"the query: the board's default", [] { queryBoard(oneBoardQuery(kTypeVoodoo, 1)); }, 1},
        {"the open, at the same default", [] { openWindowed(64, 48); }, 0},
        {"100 swaps", [] { for (int swap = 0; swap < 100; ++swap) grBufferSwap(1); }, 0},
        {"the default set again", [] { grGammaCorrectionValue(kVoodooGraphicsDefaultGamma); }, 0},
        {"a value the board does not define", [] { grGammaCorrectionValue(floatBitsOf(-1.0F)); }, 0},
        {"2.2", [] { grGammaCorrectionValue(floatBitsOf(2.2F)); }, 1},
        {"100 swaps more", [] { for (int swap = 0; swap < 100; ++swap) grBufferSwap(1); }, 0},
        {"a depth change and 100 swaps", [] {
             fake.bitsPerPixel = 16;
             for (int swap = 0; swap < 100; ++swap) grBufferSwap(1);
         }, 0},
        {"reopened: the default again", [] { openWindowed(64, 48); }, 1},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        int before = fake.gammaTableBuilds;
        step.act();
        EXPECT_EQ(fake.gammaTableBuilds - before, step.builds);
    }
    // A gamma that had been switched off would build no tables either, so the zeros above count
    // only if the gamma still applies.
    EXPECT_TRUE(windowGamma.applies);
}

}  // namespace
