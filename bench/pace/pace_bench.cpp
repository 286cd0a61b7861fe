// How closely windowed swaps through our DLL keep the board's pace: for a
// refresh rate and a swap interval, the frame rate reached over a run of
// swaps against the target, how far each frame's interval strays from
// interval x period, and the CPU time the waiting costs. The waiting's
// share is the paced run less an unpaced run of as many swaps (interval 0),
// in CPU time and in wall time. The swap waits before it reads and blits
// the frame, so each interval also carries the spread of that work, shown
// as the unpaced swaps' 95th percentile less their median.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "glide_under_test.h"
#include "test_window.h"

namespace {

constexpr int kSwaps = 300;

// Client sizes on a 640x480 board: the smaller frame's read and blit are
// quicker and spread less, which shows how much of the error is theirs.
struct ClientSize {
    int width;
    int height;
};

const ClientSize kSizes[] = {{640, 480}, {320, 240}};

struct PaceCase {
    std::uint32_t refreshCode;
    double hertz;
    std::uint32_t interval;
};

const PaceCase kCases[] = {
    {0, 60, 1},
    {0, 60, 2},
    {7, 85, 1},
    {7, 85, 2},
};

double secondsNow()
{
    static const double perSecond = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart);
    }();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return static_cast<double>(counter.QuadPart) / perSecond;
}

double cpuSeconds()
{
    FILETIME created;
    FILETIME exited;
    FILETIME kernel;
    FILETIME user;
    GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
    auto seconds = [](const FILETIME& time) {
        ULARGE_INTEGER value;
        value.LowPart = time.dwLowDateTime;
        value.HighPart = time.dwHighDateTime;
        return static_cast<double>(value.QuadPart) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

struct Run {
    std::vector<double> returns;  // seconds, the first the untimed swap that starts the pace
    double wallSeconds;
    double cpuSeconds;
};

// One open, one swap to start the pace, then kSwaps timed swaps as a game
// loop makes them: messages, then the swap.
bool runSwaps(const GlideUnderTest& glide, HWND window, std::uint32_t refreshCode, std::uint32_t interval, Run& run)
{
    if (glide.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                            kResolution640x480, refreshCode, 2, 0, 2, 1) != 1) {
        return false;
    }
    run.returns.clear();
    pumpMessages();
    glide.glide.bufferSwap(interval);
    run.returns.push_back(secondsNow());
    const double cpuStart = cpuSeconds();
    for (int swap = 0; swap < kSwaps; ++swap) {
        pumpMessages();
        glide.glide.bufferSwap(interval);
        run.returns.push_back(secondsNow());
    }
    run.cpuSeconds = cpuSeconds() - cpuStart;
    run.wallSeconds = run.returns.back() - run.returns.front();
    glide.glide.winClose();
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    std::size_t index = static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5);
    return values[index];
}

bool measure(const GlideUnderTest& glide, HWND window, const ClientSize& size, const PaceCase& pace)
{
    Run paced;
    Run free;
    if (!runSwaps(glide, window, pace.refreshCode, pace.interval, paced) ||
        !runSwaps(glide, window, pace.refreshCode, 0, free)) {
        std::printf("%dx%d %5.0f Hz: cannot open windowed\n", size.width, size.height, pace.hertz);
        return false;
    }
    const double periodMs = 1000.0 * pace.interval / pace.hertz;
    std::vector<double> errors;
    int within = 0;
    for (std::size_t i = 1; i < paced.returns.size(); ++i) {
        double error = std::fabs(1000.0 * (paced.returns[i] - paced.returns[i - 1]) - periodMs);
        errors.push_back(error);
        within += error <= 1.0 ? 1 : 0;
    }
    std::vector<double> unpacedMs;
    for (std::size_t i = 1; i < free.returns.size(); ++i) {
        unpacedMs.push_back(1000.0 * (free.returns[i] - free.returns[i - 1]));
    }
    const double workSpread = percentile(unpacedMs, 0.95) - percentile(unpacedMs, 0.5);
    const double target = pace.hertz / pace.interval;
    const double achieved = kSwaps / paced.wallSeconds;
    const double waitWall = paced.wallSeconds - free.wallSeconds;
    const double waitCpu = paced.cpuSeconds - free.cpuSeconds;
    std::printf("%4dx%-4d %5.0f Hz %8u %9.2f %9.2f %+7.2f%% %10.3f %10.3f %8.1f%% %11.3f %8.3f %9.3f %7.2f\n", size.width,
                size.height, pace.hertz, pace.interval, target, achieved, 100.0 * (achieved - target) / target, percentile(errors, 0.5),
                percentile(errors, 0.95), 100.0 * within / errors.size(), workSpread, waitWall, waitCpu,
                waitWall > 0.0 ? waitCpu / waitWall : 0.0);
    return true;
}

}  // namespace

int main()
{
    GlideUnderTest glide;
    std::string error = loadGlideUnderTest(&glide);
    if (!error.empty()) {
        std::printf("pace_bench: %s\n", error.c_str());
        unloadGlideUnderTest(&glide);
        return 1;
    }
    glide.controls.setLogging(0);
    std::printf("windowed grBufferSwap pacing through glide2x.dll on a 640x480 board, %d swaps per run\n", kSwaps);
    std::printf("goals: achieved within 1%% of target; 95%% of intervals within 1 ms; wait CPU at most 0.5 s/s\n");
    std::printf("%-9s %8s %8s %9s %9s %8s %10s %10s %9s %11s %8s %9s %7s\n", "client", "rate", "interval", "target", "achieved",
                "off", "median ms", "p95 ms", "in 1 ms", "work spread", "wait s", "wait CPU", "CPU/s");
    bool opened = true;
    for (const ClientSize& size : kSizes) {
        HWND window = createTestWindow(100, 100, size.width, size.height);
        for (const PaceCase& pace : kCases) {
            opened = window != nullptr && measure(glide, window, size, pace) && opened;
        }
        // Parked, not destroyed: without a window manager that waits seconds.
        SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    }
    glide.controls.setLogging(1);
    unloadGlideUnderTest(&glide);
    return opened ? 0 : 1;
}
