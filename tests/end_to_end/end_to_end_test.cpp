// The sample application, a real Glide program, run in a child process
// through our DLL on the stand-in board: what reaches the screen must be the
// frame it drew, in its window when windowed, on the board's output when
// full screen.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <ostream>
#include <string>

#include "bmp_picture.h"
#include "sample_run.h"
#include "scene_check.h"

namespace {

// The board's runtime stays in the Windows directory for the whole run and
// is taken away afterwards, so no other test meets it there.
class BoardRuntimeEnvironment : public ::testing::Environment {
public:
    void SetUp() override { placed = placeBoardRuntime(error); }
    void TearDown() override { removeBoardRuntime(); }
    static bool placed;
    static std::string error;
};

bool BoardRuntimeEnvironment::placed = false;
std::string BoardRuntimeEnvironment::error;

::testing::Environment* const boardRuntime = ::testing::AddGlobalTestEnvironment(new BoardRuntimeEnvironment);

void requireBoardRuntime() { ASSERT_TRUE(BoardRuntimeEnvironment::placed) << BoardRuntimeEnvironment::error; }

// The sample writes its pictures into its own folder; a file left from an
// earlier run must not pass for this one's.
void forgetPicture(const std::string& name) { DeleteFileA(gameFile(name).c_str()); }

Picture loadPicture(const std::string& name) {
    Picture picture{0, 0, {}};
    std::string error;
    EXPECT_TRUE(readBmp24(gameFile(name), picture, error)) << error;
    return picture;
}

// --frames N draws frames 0 to N - 1, so the last one shows.
int lastFrameOf(int frames) { return frames - 1; }

void expectShowsFrame(const Picture& picture, int frame) {
    const SceneComparison shown = compareWithScene(picture, frame);
    // Nearly all of it: only the band along the wheel's outline is left out.
    EXPECT_GT(shown.compared, picture.width * picture.height * 9 / 10);
    EXPECT_EQ(shown.mismatched, 0) << "of " << shown.compared << " pixels, against frame " << frame << ":\n"
                                   << shown.firstMismatches;
    // The comparison is only worth something if it tells this frame from its
    // neighbours, from the unturned wheel and from one turning the other way.
    for (int other : {frame - 1, frame + 1, 0, -frame}) {
        EXPECT_GT(compareWithScene(picture, other).mismatched, 0) << "the picture passes for frame " << other
                                                                  << " too";
    }
}

struct WindowedCase {
    const char* name;
    std::string sizeOptions;
    int width;
    int height;
    int frames;
};

void PrintTo(const WindowedCase& c, std::ostream* out) { *out << c.name; }

class WindowedSample : public ::testing::TestWithParam<WindowedCase> {};

TEST_P(WindowedSample, WindowShowsItsLastFrame) {
    requireBoardRuntime();
    const WindowedCase& c = GetParam();
    const std::string file = std::string("windowed_") + c.name + ".bmp";
    forgetPicture(file);

    const SampleRun run = runSample(c.sizeOptions + " --frames " + std::to_string(c.frames) + " --save " + file);
    ASSERT_TRUE(run.finished);
    ASSERT_EQ(run.exitCode, 0u);

    const Picture picture = loadPicture(file);
    ASSERT_EQ(picture.width, c.width);
    ASSERT_EQ(picture.height, c.height);
    expectShowsFrame(picture, lastFrameOf(c.frames));
}

INSTANTIATE_TEST_SUITE_P(
    ClientSizes, WindowedSample,
    ::testing::Values(WindowedCase{"default", "", 640, 480, 40},
                      // No board resolution is 600x400: the board opens 640x400 and
                      // the window gets only the client's part of it.
                      WindowedCase{"between_board_resolutions", "--size 600x400", 600, 400, 57}),
    [](const ::testing::TestParamInfo<WindowedCase>& info) { return std::string(info.param.name); });

TEST(FullScreenSample, BoardOutputShowsTheFrameAndTheApplicationWindowDoesNot) {
    requireBoardRuntime();
    const int frames = 33;
    forgetPicture("fullscreen_app.bmp");
    forgetPicture("fullscreen_board.bmp");

    const SampleRun run = runSample("--fullscreen --frames " + std::to_string(frames) +
                                    " --save fullscreen_app.bmp --save-board fullscreen_board.bmp");
    ASSERT_TRUE(run.finished);
    // Not fatal: a run that went windowed by mistake fails here, and its
    // application picture then says where the frames went.
    EXPECT_EQ(run.exitCode, 0u);

    const Picture application = loadPicture("fullscreen_app.bmp");
    EXPECT_EQ(application.width, 640);
    EXPECT_EQ(application.height, 480);
    EXPECT_EQ(saturatedPixels(application), 0) << "the wheel reached the application's window";

    const Picture board = loadPicture("fullscreen_board.bmp");
    ASSERT_EQ(board.width, 640);
    ASSERT_EQ(board.height, 480);
    expectShowsFrame(board, lastFrameOf(frames));
}

// The seconds the sample's frame loop took, from the line it ends with,
// "frames: N, fps: F"; negative if there is no such line.
double frameLoopSeconds(const std::string& output) {
    const std::size_t line = output.rfind("frames: ");
    int frames = 0;
    double framesPerSecond = 0.0;
    if (line == std::string::npos ||
        std::sscanf(output.c_str() + line, "frames: %d, fps: %lf", &frames, &framesPerSecond) != 2 ||
        framesPerSecond <= 0.0) {
        return -1.0;
    }
    return frames / framesPerSecond;
}

// A windowed game keeps the board's pace, on a machine of any speed: 120
// frames of grBufferSwap(1) at the 60 Hz the sample opens with take at least
// the 119 periods from the first swap to the last (less the rounding of the
// fps it prints). With --swap-interval 0 the sample runs and reports its rate;
// that it never waits is seen at our DLL's own imports (real_windows), since
// on a machine that draws slower than 60 Hz every paced frame comes late and
// is shown at once, so no clock tells the two apart there. How close to 60 Hz,
// and how much faster a free game runs, are bench/pace's figures and the
// demo's fps line.
TEST(WindowedSamplePace, SwapIntervalOneComesNoSoonerThanItsPeriods) {
    requireBoardRuntime();
    constexpr double kPeriodSeconds = 1.0 / 60;
    constexpr double kFpsRoundingSeconds = 0.005;
    const SampleRun paced = runSample("--size 320x240 --frames 120");
    ASSERT_TRUE(paced.finished) << paced.output;
    ASSERT_EQ(paced.exitCode, 0u) << paced.output;
    EXPECT_GE(frameLoopSeconds(paced.output), 119 * kPeriodSeconds - kFpsRoundingSeconds) << paced.output;

    const SampleRun free = runSample("--size 320x240 --frames 120 --swap-interval 0");
    ASSERT_TRUE(free.finished) << free.output;
    ASSERT_EQ(free.exitCode, 0u) << free.output;
    EXPECT_GT(frameLoopSeconds(free.output), 0.0) << free.output;
}

// Windowed, the frames go to the window and never to the board, whose output
// is off; the sample says it has no board picture to save.
TEST(WindowedBoardOutput, StaysOffSoTheSampleHasNoBoardPictureToSave) {
    requireBoardRuntime();
    forgetPicture("windowed_board.bmp");

    const SampleRun run = runSample("--frames 3 --save-board windowed_board.bmp");
    ASSERT_TRUE(run.finished);
    // 1 is a failure while running; 2 would be a refused command line.
    EXPECT_EQ(run.exitCode, 1u);
    EXPECT_EQ(GetFileAttributesA(gameFile("windowed_board.bmp").c_str()), INVALID_FILE_ATTRIBUTES)
        << "a board picture was saved";
}

}  // namespace
