// How closely windowed swaps through our DLL keep the board's pace: for a
// refresh rate and a swap interval, the frame rate reached over a run of
// swaps against the target, how far each frame's interval strays from
// interval x period, and the CPU time the waiting costs. The waiting's
// share is the paced run less an unpaced run of as many swaps (interval 0),
// in CPU time and in wall time. The swap waits before it reads and blits
// the frame, so each interval also carries the spread of that work, shown
// as the unpaced swaps' 95th percentile less their median.
//
// Besides Wine's own timer, the runs meet what players' systems do: a game
// that keeps the x87 at 24-bit precision hours into the session (our DLL's
// performance counter moved ahead), and NT's default 15.6 ms timer tick
// (our DLL's Sleep wakes on such ticks), with the 1 ms timer our DLL asks
// WINMM for granted, or refused.

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "glide_under_test.h"
#include "import_redirect.h"
#include "test_window.h"
#include "x87_control_word.h"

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

// What the system and the game do around our DLL during a run.
struct Conditions {
    const char* name;
    bool singlePrecision;  // the game sets 24-bit precision before each swap
    int hoursAhead;        // how far our DLL's counter jumps after the open
    bool coarseTicks;      // our DLL's sleeps end on 15.6 ms ticks
    bool fineTimerGranted;
};

const Conditions kWinesTimer = {"Wine's timer", false, 0, false, true};

struct ConditionsCase {
    Conditions conditions;
    PaceCase pace;
};

const ConditionsCase kConditionsCases[] = {
    {{"24-bit x87, 0 h", true, 0, false, true}, {0, 60, 1}},
    {{"24-bit x87, 10 h", true, 10, false, true}, {0, 60, 1}},
    {{"24-bit x87, 100 h", true, 100, false, true}, {0, 60, 1}},
    {{"15.6 ms ticks, 1 ms timer", false, 0, true, true}, {0, 60, 1}},
    {{"15.6 ms ticks, 1 ms timer", false, 0, true, true}, {7, 85, 1}},
    {{"15.6 ms ticks, no timer", false, 0, true, false}, {0, 60, 1}},
    {{"15.6 ms ticks, no timer", false, 0, true, false}, {7, 85, 1}},
};

// NT's default tick: 64 a second.
constexpr double kCoarseTickMs = 15.625;
constexpr UINT kTimerRefused = 97;  // TIMERR_NOCANDO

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

// What our DLL's redirected imports see.
struct SystemAroundUs {
    BOOL(WINAPI* queryPerformanceCounter)(LARGE_INTEGER*);
    void(WINAPI* sleep)(DWORD);
    FARPROC(WINAPI* getProcAddress)(HMODULE, LPCSTR);
    LONGLONG counterAhead;
    bool fineTimerGranted;
    bool fineTimerHeld;
};

SystemAroundUs around = {};

BOOL WINAPI counterMovedAhead(LARGE_INTEGER* counter)
{
    BOOL read = around.queryPerformanceCounter(counter);
    counter->QuadPart += around.counterAhead;
    return read;
}

// Wakes on the first tick at least the asked time away, as NT does; ticks
// of 1 ms while our DLL holds the fine timer.
void WINAPI sleepOnTicks(DWORD milliseconds)
{
    if (milliseconds == 0) {
        around.sleep(0);
        return;
    }
    const double tick = around.fineTimerHeld ? 1.0 : kCoarseTickMs;
    const double now = 1000.0 * secondsNow();
    const double wake = std::ceil((now + milliseconds) / tick) * tick;
    around.sleep(static_cast<DWORD>(std::ceil(wake - now)));
}

UINT WINAPI beginPeriod(UINT)
{
    if (!around.fineTimerGranted) {
        return kTimerRefused;
    }
    around.fineTimerHeld = true;
    return 0;
}

UINT WINAPI endPeriod(UINT)
{
    around.fineTimerHeld = false;
    return 0;
}

FARPROC WINAPI timerLookup(HMODULE module, LPCSTR name)
{
    if (HIWORD(reinterpret_cast<std::uintptr_t>(name)) != 0) {
        if (std::strcmp(name, "timeBeginPeriod") == 0) {
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(beginPeriod));
        }
        if (std::strcmp(name, "timeEndPeriod") == 0) {
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(endPeriod));
        }
    }
    return around.getProcAddress(module, name);
}

// Gives back what the import held before.
template <typename Function>
Function redirectKernel(HMODULE ours, const char* name, Function replacement)
{
    return reinterpret_cast<Function>(redirectImport(ours, "kernel32.dll", name, reinterpret_cast<void*>(replacement)));
}

void putConditionsInPlace(HMODULE ours, const Conditions& conditions)
{
    around.counterAhead = 0;
    around.fineTimerGranted = conditions.fineTimerGranted;
    around.fineTimerHeld = false;
    around.queryPerformanceCounter = redirectKernel(ours, "QueryPerformanceCounter", &counterMovedAhead);
    if (conditions.coarseTicks) {
        around.sleep = redirectKernel(ours, "Sleep", &sleepOnTicks);
        around.getProcAddress = redirectKernel(ours, "GetProcAddress", &timerLookup);
    }
}

void takeConditionsAway(HMODULE ours, const Conditions& conditions)
{
    redirectKernel(ours, "QueryPerformanceCounter", around.queryPerformanceCounter);
    if (conditions.coarseTicks) {
        redirectKernel(ours, "Sleep", around.sleep);
        redirectKernel(ours, "GetProcAddress", around.getProcAddress);
    }
}

struct Run {
    std::vector<double> returns;  // seconds, the first the untimed swap that starts the pace
    double wallSeconds;
    double cpuSeconds;
};

// One open, one swap to start the pace, then kSwaps timed swaps as a game
// loop makes them: messages, then the swap.
bool runSwaps(const GlideUnderTest& glide, HWND window, const Conditions& conditions, std::uint32_t refreshCode,
              std::uint32_t interval, Run& run)
{
    putConditionsInPlace(glide.ours, conditions);
    if (glide.glide.winOpen(static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(window)),
                            kResolution640x480, refreshCode, 2, 0, 2, 1) != 1) {
        takeConditionsAway(glide.ours, conditions);
        return false;
    }
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    around.counterAhead = conditions.hoursAhead * 3600LL * frequency.QuadPart;
    const std::uint16_t ownWord = x87ControlWord();
    const std::uint16_t gamesWord = conditions.singlePrecision ? kSinglePrecisionNearest : ownWord;
    run.returns.clear();
    run.returns.reserve(kSwaps + 1);
    for (int swap = 0; swap <= kSwaps; ++swap) {
        if (swap == 1) {
            run.cpuSeconds = cpuSeconds();
        }
        pumpMessages();
        setX87ControlWord(gamesWord);
        glide.glide.bufferSwap(interval);
        setX87ControlWord(ownWord);
        run.returns.push_back(secondsNow());
    }
    run.cpuSeconds = cpuSeconds() - run.cpuSeconds;
    run.wallSeconds = run.returns.back() - run.returns.front();
    glide.glide.winClose();
    takeConditionsAway(glide.ours, conditions);
    return true;
}

double percentile(std::vector<double> values, double fraction)
{
    std::sort(values.begin(), values.end());
    std::size_t index = static_cast<std::size_t>(fraction * (values.size() - 1) + 0.5);
    return values[index];
}

bool measure(const GlideUnderTest& glide, HWND window, const ClientSize& size, const Conditions& conditions,
             const PaceCase& pace)
{
    Run paced;
    Run free;
    if (!runSwaps(glide, window, conditions, pace.refreshCode, pace.interval, paced) ||
        !runSwaps(glide, window, conditions, pace.refreshCode, 0, free)) {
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
    std::printf("%-26s %4dx%-4d %5.0f Hz %8u %9.2f %9.2f %+7.2f%% %10.3f %10.3f %8.1f%% %11.3f %8.3f %9.3f %7.2f\n",
                conditions.name, size.width, size.height, pace.hertz, pace.interval, target, achieved,
                100.0 * (achieved - target) / target, percentile(errors, 0.5), percentile(errors, 0.95),
                100.0 * within / errors.size(), workSpread, waitWall, waitCpu,
                waitWall > 0.0 ? waitCpu / waitWall : 0.0);
    return true;
}

// Parked, not destroyed: without a window manager that waits seconds.
void parkWindow(HWND window)
{
    SetWindowPos(window, HWND_BOTTOM, 1270, 1014, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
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
    std::printf("goals: achieved within 0.5%% of target; 95%% of intervals within 1 ms; wait CPU at most 0.3 s/s "
                "where the 1 ms timer is held\n");
    std::printf("%-26s %-9s %8s %8s %9s %9s %8s %10s %10s %9s %11s %8s %9s %7s\n", "conditions", "client", "rate",
                "interval", "target", "achieved", "off", "median ms", "p95 ms", "in 1 ms", "work spread", "wait s",
                "wait CPU", "CPU/s");
    bool opened = true;
    for (const ClientSize& size : kSizes) {
        HWND window = createTestWindow(100, 100, size.width, size.height);
        for (const PaceCase& pace : kCases) {
            opened = window != nullptr && measure(glide, window, size, kWinesTimer, pace) && opened;
        }
        parkWindow(window);
    }
    // The smaller frame, whose read and blit spread least, so that what the
    // conditions do to the pace shows.
    const ClientSize& small = kSizes[1];
    HWND window = createTestWindow(100, 100, small.width, small.height);
    for (const ConditionsCase& sample : kConditionsCases) {
        opened = window != nullptr && measure(glide, window, small, sample.conditions, sample.pace) && opened;
    }
    parkWindow(window);
    glide.controls.setLogging(1);
    unloadGlideUnderTest(&glide);
    return opened ? 0 : 1;
}
