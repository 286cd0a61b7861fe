/*
 * Checks the parts of the sample that need neither a window nor a board: command line, choice of
 * resolution, wheel geometry and colours, frame rate and BMP writing. Tables of cases drive the
 * parser, resolution and hue tests, while the others compute their expected values from a few
 * inputs. Times are passed in as plain numbers, so the frame rate test does not wait. The BMP
 * tests use the current directory, which must be writable.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "bmp_file.h"
#include "board_resolution.h"
#include "colour_wheel.h"
#include "frame_rate.h"
#include "sample_options.h"

namespace {

// --- command line ---------------------------------------------------------------

struct GoodCommandLine {
    // Without the program name, which parse() puts in front.
    std::vector<const char*> arguments;
    SampleOptions expected;
};

// GoogleTest finds this overload through the argument's namespace, so it must stay beside the
// struct. A failing case is then shown as its command line instead of raw bytes.
void PrintTo(const GoodCommandLine& c, std::ostream* out) {
    for (const char* argument : c.arguments) {
        *out << argument << ' ';
    }
}

// Takes the list by value because it inserts the program name: the parser starts reading at index
// 1 and would otherwise miss the first argument.
bool parse(std::vector<const char*> arguments, SampleOptions& options, std::string& error) {
    arguments.insert(arguments.begin(), "glide_sample.exe");
    return parseSampleOptions(static_cast<int>(arguments.size()), arguments.data(), options, error);
}

class GoodOptions : public ::testing::TestWithParam<GoodCommandLine> {};

TEST_P(GoodOptions, AreParsedIntoTheirFields) {
    // The stale values would show through if the parser left a field without its default.
    SampleOptions options{-1, -1, -1, false, "stale", "stale", -1};
    std::string error;
    ASSERT_TRUE(parse(GetParam().arguments, options, error)) << error;
    const SampleOptions& expected = GetParam().expected;
    EXPECT_EQ(options.frames, expected.frames);
    EXPECT_EQ(options.clientWidth, expected.clientWidth);
    EXPECT_EQ(options.clientHeight, expected.clientHeight);
    EXPECT_EQ(options.fullscreen, expected.fullscreen);
    EXPECT_EQ(options.savePath, expected.savePath);
    EXPECT_EQ(options.saveBoardPath, expected.saveBoardPath);
    EXPECT_EQ(options.swapInterval, expected.swapInterval);
}

// The first case pins the defaults. 700x500 matches no board resolution exactly, yet must be kept
// as the client size. The mixed-case suffixes check that the test ignores case while the stored
// path keeps its spelling.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, GoodOptions,
    ::testing::Values(GoodCommandLine{{}, {0, 640, 480, false, "", "", 1}},
                      GoodCommandLine{{"--frames", "300"}, {300, 640, 480, false, "", "", 1}},
                      GoodCommandLine{{"--size", "800x600"}, {0, 800, 600, false, "", "", 1}},
                      GoodCommandLine{{"--size", "700x500", "--fullscreen"}, {0, 700, 500, true, "", "", 1}},
                      GoodCommandLine{{"--save", "out\\last.BMP", "--frames", "1"},
                                      {1, 640, 480, false, "out\\last.BMP", "", 1}},
                      GoodCommandLine{{"--save-board", "board.Bmp"}, {0, 640, 480, false, "", "board.Bmp", 1}},
                      // The two pictures are separate options, each keeping its own file.
                      GoodCommandLine{{"--save-board", "b.bmp", "--save", "a.bmp"}, {0, 640, 480, false, "a.bmp", "b.bmp", 1}},
                      GoodCommandLine{{"--fullscreen", "--frames", "12", "--size", "320x240", "--save", "a.bmp",
                                       "--save-board", "b.bmp"},
                                      {12, 320, 240, true, "a.bmp", "b.bmp", 1}},
                      GoodCommandLine{{"--swap-interval", "0"}, {0, 640, 480, false, "", "", 0}},
                      GoodCommandLine{{"--swap-interval", "3", "--frames", "5"}, {5, 640, 480, false, "", "", 3}}));

class BadOptions : public ::testing::TestWithParam<std::vector<const char*>> {};

// The reason must be a single line because main prints it in front of the usage text on the same
// line.
TEST_P(BadOptions, AreRefusedWithAReason) {
    SampleOptions options;
    std::string error;
    EXPECT_FALSE(parse(GetParam(), options, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

// An option that takes a value swallows whatever follows it. So "--save-board --fullscreen" fails
// on the suffix, and "--swap-interval --frames 3" fails because "--frames" is not a number.
// "1601x1200" is well formed but one pixel wider than the largest board screen.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, BadOptions,
    ::testing::Values(std::vector<const char*>{"--frames"}, std::vector<const char*>{"--frames", "0"},
                      std::vector<const char*>{"--frames", "-5"}, std::vector<const char*>{"--frames", "12x"},
                      std::vector<const char*>{"--frames", "ten"}, std::vector<const char*>{"--size", "640"},
                      std::vector<const char*>{"--size", "640x"}, std::vector<const char*>{"--size", "x480"},
                      std::vector<const char*>{"--size", "0x480"}, std::vector<const char*>{"--size", "640x480x2"},
                      std::vector<const char*>{"--size", "1601x1200"}, std::vector<const char*>{"--save"},
                      std::vector<const char*>{"--save", "frame.png"}, std::vector<const char*>{"--save", ".bmp"},
                      std::vector<const char*>{"--save-board"}, std::vector<const char*>{"--save-board", "board.png"},
                      std::vector<const char*>{"--save", "a.bmp", "--save-board"},
                      std::vector<const char*>{"--save-board", "--fullscreen"},
                      std::vector<const char*>{"--window"}, std::vector<const char*>{"frames", "10"},
                      std::vector<const char*>{"--swap-interval"}, std::vector<const char*>{"--swap-interval", "-1"},
                      std::vector<const char*>{"--swap-interval", "1x"},
                      std::vector<const char*>{"--swap-interval", "--frames", "3"}));

// The usage line is the only help there is: each option the parser takes
// must be in it.
TEST(Usage, NamesEveryOptionTheParserTakes) {
    // This list is kept by hand: an option added to the parser needs an entry here, or its absence
    // from the usage line goes unnoticed.
    const std::vector<std::vector<const char*>> commandLines = {
        {"--frames", "1"}, {"--size", "320x240"}, {"--fullscreen"}, {"--save", "a.bmp"}, {"--save-board", "b.bmp"},
        {"--swap-interval", "0"}};
    const std::string usage = kSampleUsage;
    for (const std::vector<const char*>& commandLine : commandLines) {
        SampleOptions options;
        std::string error;
        EXPECT_TRUE(parse(commandLine, options, error)) << error;
        // The character after the name keeps one option from passing for another: "[--save " is
        // not found in "[--save-board FILE.bmp]". An option without a value must be closed by "]"
        // at once.
        EXPECT_NE(usage.find(std::string("[") + commandLine[0] + (commandLine.size() > 1 ? " " : "]")),
                  std::string::npos)
            << commandLine[0];
    }
}

// --- board resolution ------------------------------------------------------------

struct ResolutionCase {
    // The client size is the input; the code and the size after it are the resolution expected for
    // it.
    int clientWidth;
    int clientHeight;
    std::uint32_t code;
    int width;
    int height;
};

void PrintTo(const ResolutionCase& c, std::ostream* out) { *out << c.clientWidth << 'x' << c.clientHeight; }

class Resolution : public ::testing::TestWithParam<ResolutionCase> {};

TEST_P(Resolution, IsTheExactSizeOrTheSmallestThatHoldsTheClientArea) {
    // No expected case uses code 99 or a zero size, so a result that was not filled in fails the
    // comparisons.
    BoardResolution chosen{99, 0, 0};
    ASSERT_TRUE(chooseBoardResolution(GetParam().clientWidth, GetParam().clientHeight, chosen));
    EXPECT_EQ(chosen.code, GetParam().code);
    EXPECT_EQ(chosen.width, GetParam().width);
    EXPECT_EQ(chosen.height, GetParam().height);
}

// 641x480 shows what smallest means: 800x600 would hold it too, but has 480,000 pixels against
// 410,880 for 856x480. 400x300 has the highest code, 15, although it is one of the smaller
// screens, so the order of the codes says nothing about size.
INSTANTIATE_TEST_SUITE_P(ClientSizes, Resolution,
                         ::testing::Values(ResolutionCase{640, 480, 7, 640, 480}, ResolutionCase{800, 600, 8, 800, 600},
                                           ResolutionCase{1024, 768, 12, 1024, 768},
                                           ResolutionCase{512, 384, 3, 512, 384}, ResolutionCase{320, 240, 1, 320, 240},
                                           ResolutionCase{400, 300, 15, 400, 300},
                                           ResolutionCase{1600, 1200, 14, 1600, 1200},
                                           ResolutionCase{1, 1, 0, 320, 200}, ResolutionCase{600, 400, 6, 640, 400},
                                           ResolutionCase{641, 480, 10, 856, 480}, ResolutionCase{700, 500, 8, 800, 600},
                                           ResolutionCase{900, 700, 9, 960, 720},
                                           ResolutionCase{1100, 800, 13, 1280, 1024}));

// Each call exceeds the 1600x1200 screen by one pixel in one direction and is small in the other,
// so width and height must each be checked on their own.
TEST(Resolution, NoneHoldsAClientLargerThanEveryBoardScreen) {
    BoardResolution chosen;
    EXPECT_FALSE(chooseBoardResolution(1601, 100, chosen));
    EXPECT_FALSE(chooseBoardResolution(100, 1201, chosen));
}

// --- colour wheel ------------------------------------------------------------------

TEST(ColourWheel, IsAFanOfTrianglesRoundAWhiteCentre) {
    const std::vector<WheelTriangle> wheel = colourWheelFrame(0, 640, 480);
    // Stops the test here if the count is wrong, since the loop below relies on the list not being
    // empty.
    ASSERT_EQ(wheel.size(), static_cast<size_t>(kWheelSegments));
    for (size_t i = 0; i < wheel.size(); ++i) {
        const SampleVertex& centre = wheel[i].corners[0];
        EXPECT_FLOAT_EQ(centre.x, 320.0f);
        EXPECT_FLOAT_EQ(centre.y, 240.0f);
        // Three full channels of 255 add up to 765, so white is checked in one comparison.
        EXPECT_FLOAT_EQ(centre.r + centre.g + centre.b, 765.0f);
        // Neighbouring triangles share their rim vertex, so the fan is closed.
        const SampleVertex& next = wheel[(i + 1) % wheel.size()].corners[1];
        // Compared exactly, not within a tolerance: rim positions that differ even slightly could
        // leave a gap or an overlap between neighbours. The modulo joins the last triangle to the
        // first.
        EXPECT_EQ(wheel[i].corners[2].x, next.x);
        EXPECT_EQ(wheel[i].corners[2].y, next.y);
        // The radius of 216 is 0.9 of the 240 pixels from the centre to the upper or lower edge.
        EXPECT_NEAR(std::hypot(wheel[i].corners[1].x - 320.0f, wheel[i].corners[1].y - 240.0f), 216.0f, 1e-3);
    }
    // The first rim vertex starts at angle zero, on the right of the centre.
    EXPECT_NEAR(wheel[0].corners[1].x, 536.0f, 1e-3);
    // The angle zero point is 320 + 216 = 536 across, level with the centre at 240.
    EXPECT_NEAR(wheel[0].corners[1].y, 240.0f, 1e-3);
}

// Rotates each first rim vertex of frame 0 about the centre, (200, 150) for 400x300, and expects
// to find it in the later frame. Since y grows downwards, a positive angle turns clockwise on
// screen. The colours are compared exactly because they belong to the vertex and not to its place
// on screen.
TEST(ColourWheel, TurnsByAFixedAngleEachFrameAndKeepsItsColours) {
    const int frame = 157;
    const std::vector<WheelTriangle> first = colourWheelFrame(0, 400, 300);
    const std::vector<WheelTriangle> later = colourWheelFrame(frame, 400, 300);
    const double turn = frame * kWheelRadiansPerFrame;
    for (size_t i = 0; i < first.size(); ++i) {
        const SampleVertex& from = first[i].corners[1];
        const SampleVertex& to = later[i].corners[1];
        const double dx = from.x - 200.0, dy = from.y - 150.0;
        EXPECT_NEAR(to.x, 200.0 + dx * std::cos(turn) - dy * std::sin(turn), 1e-3) << "rim vertex " << i;
        EXPECT_NEAR(to.y, 150.0 + dx * std::sin(turn) + dy * std::cos(turn), 1e-3) << "rim vertex " << i;
        EXPECT_EQ(to.r, from.r);
        EXPECT_EQ(to.g, from.g);
        EXPECT_EQ(to.b, from.b);
    }
}

struct HueCase {
    double degrees;
    HueColour colour;
};

// Checks the six corners of the hue circle, two points halfway between corners, and angles outside
// the range 0 to 360.
class Hue : public ::testing::TestWithParam<HueCase> {};

TEST_P(Hue, MapsToTheSaturatedColour) {
    const HueColour colour = colourOfHue(GetParam().degrees);
    EXPECT_NEAR(colour.r, GetParam().colour.r, 1e-3);
    EXPECT_NEAR(colour.g, GetParam().colour.g, 1e-3);
    EXPECT_NEAR(colour.b, GetParam().colour.b, 1e-3);
}

// 30 degrees lies halfway between red at 0 and yellow at 60, so green is half of 255, or 127.5.
// Angles wrap round: 360 is red again, and -120 is the same blue as 240.
INSTANTIATE_TEST_SUITE_P(Degrees, Hue,
                         ::testing::Values(HueCase{0, {255, 0, 0}}, HueCase{60, {255, 255, 0}},
                                           HueCase{120, {0, 255, 0}}, HueCase{180, {0, 255, 255}},
                                           HueCase{240, {0, 0, 255}}, HueCase{300, {255, 0, 255}},
                                           HueCase{30, {255, 127.5f, 0}}, HueCase{330, {255, 0, 127.5f}},
                                           HueCase{360, {255, 0, 0}}, HueCase{-120, {0, 0, 255}}));

// --- frame rate ----------------------------------------------------------------------

TEST(FrameRate, ReportsOncePerHalfSecondWindow) {
    FrameRateMeter meter = startFrameRateMeter(10.0);
    std::vector<double> reports;
    // 100 frames a second for 1.2 seconds, then 40 a second.
    double now = 10.0;
    // These frames run from 10.0 to about 11.2 and close two windows, near 10.5 and 11.0, each
    // with about 50 frames in half a second.
    for (int i = 0; i < 120; ++i) {
        now += 0.01;
        if (countFrame(meter, now)) {
            reports.push_back(meter.framesPerSecond);
        }
    }
    // The third window mixes both speeds: about 20 frames up to 11.2 and 12 more up to 11.5, or 64
    // a second. The fourth holds only slow frames, 20 in half a second. The frames end near 12.2,
    // before a fifth window is full.
    for (int i = 0; i < 40; ++i) {
        now += 0.025;
        if (countFrame(meter, now)) {
            reports.push_back(meter.framesPerSecond);
        }
    }
    // The count must be right before the reports are indexed. The third report is left unchecked
    // because it spans the change of speed.
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_NEAR(reports[0], 100.0, 1.0);
    EXPECT_NEAR(reports[1], 100.0, 1.0);
    EXPECT_NEAR(reports[3], 40.0, 1.0);
}

// --- BMP files -----------------------------------------------------------------------

std::vector<std::uint8_t> readFile(const char* path) {
    std::vector<std::uint8_t> bytes;
    std::FILE* in = std::fopen(path, "rb");
    if (in == nullptr) {
        return bytes;
    }
    // An int and not a byte, so that EOF stays distinct from a stored 0xFF.
    int c;
    while ((c = std::fgetc(in)) != EOF) {
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    std::fclose(in);
    return bytes;
}

// Joins the bytes from the last to the first, as BMP fields store the lowest byte first: 78, 0, 0,
// 0 gives 78. The caller makes sure that the field lies inside the file.
std::uint32_t littleEndianAt(const std::vector<std::uint8_t>& bytes, size_t offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = (value << 8) | bytes[offset + static_cast<size_t>(i)];
    }
    return value;
}

TEST(BmpFile, StoresRowsBottomUpPaddedToWholeWords) {
    // Three pixels per row: 9 bytes, padded to 12 in the file. The source
    // rows are 10 bytes apart to check the writer honours the given stride.
    const std::uint8_t pixels[] = {
        1, 2, 3, 4, 5, 6, 7, 8, 9, 0xEE,
        11, 12, 13, 14, 15, 16, 17, 18, 19, 0xEE,
    };
    const char* path = "bmp_file_test.bmp";
    // The stride of 10 is one byte more than the pixels need. A writer that assumed tightly packed
    // rows would start the second row at the 0xEE marker.
    ASSERT_TRUE(writeBmp24(path, 3, 2, pixels, 10));
    const std::vector<std::uint8_t> file = readFile(path);
    // Removed before the checks, so that a failed assertion leaves no file behind.
    std::remove(path);

    // A file header of 14 bytes and an information header of 40 make 54, followed by two padded
    // rows of 12. This must hold before the fields are read, because littleEndianAt does not check
    // its offsets.
    ASSERT_EQ(file.size(), 54u + 2 * 12);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The file size, 54 + 24 = 78, is followed by the checks for where the pixels start, the
    // information header's size, the width, the height, the bits per pixel and the compression,
    // where 0 means none.
    EXPECT_EQ(littleEndianAt(file, 2, 4), 78u);
    EXPECT_EQ(littleEndianAt(file, 10, 4), 54u);
    EXPECT_EQ(littleEndianAt(file, 14, 4), 40u);
    EXPECT_EQ(littleEndianAt(file, 18, 4), 3u);
    // In a BMP file a positive height means that the bottom row is stored first, which is the
    // order expected below.
    EXPECT_EQ(littleEndianAt(file, 22, 4), 2u);
    EXPECT_EQ(littleEndianAt(file, 28, 2), 24u);
    EXPECT_EQ(littleEndianAt(file, 30, 4), 0u);
    const std::vector<std::uint8_t> stored(file.begin() + 54, file.end());
    // The second source row comes first, and the padding must be zeros rather than the 0xEE from
    // the source.
    const std::vector<std::uint8_t> expected = {
        11, 12, 13, 14, 15, 16, 17, 18, 19, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
    };
    EXPECT_EQ(stored, expected);
}

// The pointer and stride are usable, so the zero width is the only reason to refuse. The empty
// read also shows that no header was written before the refusal.
TEST(BmpFile, RefusesAnEmptyPicture) {
    const std::uint8_t pixel[3] = {0, 0, 0};
    EXPECT_FALSE(writeBmp24("bmp_file_empty.bmp", 0, 1, pixel, 3));
    EXPECT_TRUE(readFile("bmp_file_empty.bmp").empty());
}

}  // namespace
