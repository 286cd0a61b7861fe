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
// whose frames cost most of a period, a game that keeps the x87 at 24-bit
// precision hours into the session (our DLL's performance counter moved
// ahead), and NT's default 15.6 ms timer tick (our DLL's Sleep wakes on such
// ticks), with the 1 ms timer our DLL asks WINMM for granted, or refused.
// Then a machine without a performance counter, on such ticks: its tick
// count steps by them, and WINMM's timeGetTime does too unless the 1 ms
// timer is held; with that timer granted, refused, or WINMM missing.
// Last, one bad sleep of our DLL's a second into a run (its counter steps
// back or ahead during it, or it wakes long after it was due) and the two
// seconds after it: the rate, and whether the waits sleep again.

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

// One sleep of our DLL's that goes wrong as players' systems make it.
enum class BadSleep {
    none,
    counterBack,   // the counter goes back 30 ms during it (counters out of step)
    counterAhead,  // the counter leaps 2 s ahead during it
    heldOff,       // the thread is held off the processor 100 ms past its end
};

// What the system and the game do around our DLL during a run.
struct Conditions {
    const char* name;
    bool singlePrecision;  // the game sets 24-bit precision before each swap
    int hoursAhead;        // how far our DLL's counter jumps after the open
    bool coarseTicks;      // our DLL's sleeps end on 15.6 ms ticks
    bool fineTimerGranted;
    double frameWorkMs = 0;  // the game's own work on each frame, before its swap
    BadSleep badSleep = BadSleep::none;
    bool noCounter = false;     // our DLL's QueryPerformanceFrequency fails
    bool winmmMissing = false;  // our DLL finds none of WINMM's timer functions
};

const Conditions kWinesTimer = {"Wine's timer", false, 0, false, true};

struct ConditionsCase {
    Conditions conditions;
    PaceCase pace;
};

const ConditionsCase kConditionsCases[] = {
    // As the sample's frames, at 12-13 ms of a 16.7 ms period.
    {{"12 ms frames", false, 0, false, true, 12.0}, {0, 60, 1}},
    {{"24-bit x87, 0 h", true, 0, false, true}, {0, 60, 1}},
    {{"24-bit x87, 10 h", true, 10, false, true}, {0, 60, 1}},
    {{"24-bit x87, 100 h", true, 100, false, true}, {0, 60, 1}},
    {{"15.6 ms ticks, 1 ms timer", false, 0, true, true}, {0, 60, 1}},
    {{"15.6 ms ticks, 1 ms timer", false, 0, true, true}, {7, 85, 1}},
    {{"15.6 ms ticks, no timer", false, 0, true, false}, {0, 60, 1}},
    {{"15.6 ms ticks, no timer", false, 0, true, false}, {7, 85, 1}},
    {{"no counter, 1 ms timer", false, 0, true, true, 0, BadSleep::none, true}, {0, 60, 1}},
    {{"no counter, 1 ms timer", false, 0, true, true, 0, BadSleep::none, true}, {7, 85, 1}},
    {{"no counter, no timer", false, 0, true, false, 0, BadSleep::none, true}, {0, 60, 1}},
    {{"no counter, no timer", false, 0, true, false, 0, BadSleep::none, true}, {7, 85, 1}},
    {{"no counter, no WINMM", false, 0, true, false, 0, BadSleep::none, true, true}, {0, 60, 1}},
    {{"no counter, no WINMM", false, 0, true, false, 0, BadSleep::none, true, true}, {7, 85, 1}},
};

const Conditions kBadSleeps[] = {
    {"counter back 30 ms", false, 0, false, true, 0, BadSleep::counterBack},
    {"counter 2 s ahead", false, 0, false, true, 0, BadSleep::counterAhead},
    {"held off 100 ms", false, 0, false, true, 0, BadSleep::heldOff},
};
const PaceCase kBadSleepPace = {0, 60, 1};
// The bad sleep is the first of our DLL's in this swap or after it; the
// swaps after it that are measured, two seconds at 60 Hz.
constexpr int kBadSleepSwap = 60;
constexpr int kSwapsAfterBadSleep = 120;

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
    BOOL(WINAPI* queryPerformanceFrequency)(LARGE_INTEGER*);
    BOOL(WINAPI* queryPerformanceCounter)(LARGE_INTEGER*);
    DWORD(WINAPI* getTickCount)();
    void(WINAPI* sleep)(DWORD);
    FARPROC(WINAPI* getProcAddress)(HMODULE, LPCSTR);
    LONGLONG counterAhead;
    LONGLONG countsPerSecond;
    bool coarseTicks;
    bool noCounter;
    bool winmmMissing;
    bool fineTimerGranted;
    bool fineTimerHeld;
    BadSleep armed;  // what our DLL's next sleep does
    bool badSleepTaken;
    long sleeps;  // our DLL's Sleep(n >= 1) calls
};

SystemAroundUs around = {};

BOOL WINAPI counterMovedAhead(LARGE_INTEGER* counter)
{
    if (around.noCounter) {
        counter->QuadPart = 0;
        return FALSE;
    }
    BOOL read = around.queryPerformanceCounter(counter);
    counter->QuadPart += around.counterAhead;
    return read;
}

BOOL WINAPI frequencyWhereThereIsACounter(LARGE_INTEGER* frequency)
{
    if (around.noCounter) {
        frequency->QuadPart = 0;
        return FALSE;
    }
    return around.queryPerformanceFrequency(frequency);
}

// The milliseconds at the latest tick of this length.
DWORD millisecondsAtTick(double tickMs)
{
    return static_cast<DWORD>(std::floor(1000.0 * secondsNow() / tickMs) * tickMs);
}

// NT's tick count steps by its timer's default tick, whatever period is held.
DWORD WINAPI tickCountOnCoarseTicks()
{
    return millisecondsAtTick(kCoarseTickMs);
}

// WINMM's timeGetTime steps by the system timer's tick: 1 ms while our DLL
// holds the 1 ms timer.
DWORD WINAPI timeGetTimeOnTheTimersTicks()
{
    return millisecondsAtTick(around.fineTimerHeld ? 1.0 : kCoarseTickMs);
}

// With coarse ticks, wakes on the first tick at least the asked time away,
// as NT does; ticks of 1 ms while our DLL holds the fine timer. The one bad
// sleep, once armed, goes wrong as it says.
void WINAPI sleepAsTheSystemDoes(DWORD milliseconds)
{
    if (milliseconds == 0) {
        around.sleep(0);
        return;
    }
    ++around.sleeps;
    DWORD lasting = milliseconds;
    if (around.coarseTicks) {
        const double tick = around.fineTimerHeld ? 1.0 : kCoarseTickMs;
        const double now = 1000.0 * secondsNow();
        const double wake = std::ceil((now + milliseconds) / tick) * tick;
        lasting = static_cast<DWORD>(std::ceil(wake - now));
    }
    const BadSleep bad = around.armed;
    around.armed = BadSleep::none;
    around.sleep(lasting + (bad == BadSleep::heldOff ? 100 : 0));
    if (bad == BadSleep::counterBack) {
        around.counterAhead -= around.countsPerSecond * 30 / 1000;
    } else if (bad == BadSleep::counterAhead) {
        around.counterAhead += around.countsPerSecond * 2;
    }
    around.badSleepTaken = around.badSleepTaken || bad != BadSleep::none;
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
        const struct {
            const char* name;
            void* function;
        } timerFunctions[] = {
            {"timeBeginPeriod", reinterpret_cast<void*>(beginPeriod)},
            {"timeEndPeriod", reinterpret_cast<void*>(endPeriod)},
            {"timeGetTime", reinterpret_cast<void*>(timeGetTimeOnTheTimersTicks)},
        };
        for (const auto& function : timerFunctions) {
            if (std::strcmp(name, function.name) == 0) {
                return around.winmmMissing ? nullptr : reinterpret_cast<FARPROC>(function.function);
            }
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
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    around.counterAhead = 0;
    around.countsPerSecond = frequency.QuadPart;
    around.coarseTicks = conditions.coarseTicks;
    around.noCounter = conditions.noCounter;
    around.winmmMissing = conditions.winmmMissing;
    around.fineTimerGranted = conditions.fineTimerGranted;
    around.fineTimerHeld = false;
    around.armed = BadSleep::none;
    around.badSleepTaken = false;
    around.sleeps = 0;
    around.queryPerformanceFrequency =
        redirectKernel(ours, "QueryPerformanceFrequency", &frequencyWhereThereIsACounter);
    around.queryPerformanceCounter = redirectKernel(ours, "QueryPerformanceCounter", &counterMovedAhead);
    around.sleep = redirectKernel(ours, "Sleep", &sleepAsTheSystemDoes);
    if (conditions.coarseTicks) {
        around.getTickCount = redirectKernel(ours, "GetTickCount", &tickCountOnCoarseTicks);
        around.getProcAddress = redirectKernel(ours, "GetProcAddress", &timerLookup);
    }
}

void takeConditionsAway(HMODULE ours, const Conditions& conditions)
{
    redirectKernel(ours, "QueryPerformanceFrequency", around.queryPerformanceFrequency);
    redirectKernel(ours, "QueryPerformanceCounter", around.queryPerformanceCounter);
    redirectKernel(ours, "Sleep", around.sleep);
    if (conditions.coarseTicks) {
        redirectKernel(ours, "GetTickCount", around.getTickCount);
        redirectKernel(ours, "GetProcAddress", around.getProcAddress);
    }
}

// The game's own work on a frame: the processor kept busy.
void workFor(double milliseconds)
{
    const double until = secondsNow() + milliseconds / 1000.0;
    while (secondsNow() < until) {
    }
}

struct Run {
    std::vector<double> returns;  // seconds, the first the untimed swap that starts the pace
    std::vector<long> sleepsBy;   // our DLL's sleeps by the end of each swap
    double wallSeconds;
    double cpuSeconds;
    int badSwap;  // the swap the bad sleep came in, or -1
    double cpuAfterBadSleep;  // in the kSwapsAfterBadSleep swaps after it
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
    run.sleepsBy.clear();
    run.badSwap = -1;
    double cpuAtBadSleep = 0;
    for (int swap = 0; swap <= kSwaps; ++swap) {
        if (swap == 1) {
            run.cpuSeconds = cpuSeconds();
        }
        if (swap == kBadSleepSwap) {
            around.armed = conditions.badSleep;
        }
        pumpMessages();
        workFor(conditions.frameWorkMs);
        setX87ControlWord(gamesWord);
        glide.glide.bufferSwap(interval);
        setX87ControlWord(ownWord);
        run.returns.push_back(secondsNow());
        run.sleepsBy.push_back(around.sleeps);
        if (around.badSleepTaken && run.badSwap < 0) {
            run.badSwap = swap;
            cpuAtBadSleep = cpuSeconds();
        }
        if (run.badSwap >= 0 && swap == run.badSwap + kSwapsAfterBadSleep) {
            run.cpuAfterBadSleep = cpuSeconds() - cpuAtBadSleep;
        }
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
    int slept = 0;
    for (std::size_t i = 1; i < paced.returns.size(); ++i) {
        double error = std::fabs(1000.0 * (paced.returns[i] - paced.returns[i - 1]) - periodMs);
        errors.push_back(error);
        within += error <= 1.0 ? 1 : 0;
        slept += paced.sleepsBy[i] > paced.sleepsBy[i - 1] ? 1 : 0;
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
    std::printf(
        "%-26s %4dx%-4d %5.0f Hz %8u %9.2f %9.2f %+7.2f%% %10.3f %10.3f %8.1f%% %11.3f %7.1f%% %8.3f %9.3f %7.2f\n",
        conditions.name, size.width, size.height, pace.hertz, pace.interval, target, achieved,
        100.0 * (achieved - target) / target, percentile(errors, 0.5), percentile(errors, 0.95),
        100.0 * within / errors.size(), workSpread, 100.0 * slept / errors.size(), waitWall, waitCpu,
        waitWall > 0.0 ? waitCpu / waitWall : 0.0);
    return true;
}

// The swaps after the bad sleep against as many unpaced ones.
bool measureAfterBadSleep(const GlideUnderTest& glide, HWND window, const Conditions& conditions)
{
    const PaceCase& pace = kBadSleepPace;
    Run paced;
    Run free;
    if (!runSwaps(glide, window, conditions, pace.refreshCode, pace.interval, paced) ||
        !runSwaps(glide, window, conditions, pace.refreshCode, 0, free)) {
        std::printf("%-26s cannot open windowed\n", conditions.name);
        return false;
    }
    const int bad = paced.badSwap;
    if (bad < 0 || bad + kSwapsAfterBadSleep > kSwaps) {
        std::printf("%-26s no sleep of ours went wrong in time\n", conditions.name);
        return false;
    }
    int slept = 0;
    for (int swap = bad + 1; swap <= bad + kSwapsAfterBadSleep; ++swap) {
        slept += paced.sleepsBy[swap] > paced.sleepsBy[swap - 1] ? 1 : 0;
    }
    const double wall = paced.returns[bad + kSwapsAfterBadSleep] - paced.returns[bad];
    const double target = pace.hertz / pace.interval;
    const double achieved = kSwapsAfterBadSleep / wall;
    const double waitWall = wall - kSwapsAfterBadSleep * free.wallSeconds / kSwaps;
    const double waitCpu = paced.cpuAfterBadSleep - kSwapsAfterBadSleep * free.cpuSeconds / kSwaps;
    std::printf("%-26s %9.2f %9.2f %+7.2f%% %10d of %3d %9.3f %9.3f %7.2f\n", conditions.name, target, achieved,
                100.0 * (achieved - target) / target, slept, kSwapsAfterBadSleep, waitWall, waitCpu,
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
    std::printf("goals: achieved within 0.5%% of target; 95%% of intervals within 1 ms; where the 1 ms timer is "
                "held, the waits sleep and their CPU is at most 0.3 s/s\n");
    std::printf("%-26s %-9s %8s %8s %9s %9s %8s %10s %10s %9s %11s %8s %8s %9s %7s\n", "conditions", "client",
                "rate", "interval", "target", "achieved", "off", "median ms", "p95 ms", "in 1 ms", "work spread",
                "slept", "wait s", "wait CPU", "CPU/s");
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
    std::printf("\nwindowed grBufferSwap at 60 Hz, interval 1, in a %dx%d client: one bad sleep of our DLL's after "
                "%d swaps, then the %d swaps after it\n",
                small.width, small.height, kBadSleepSwap, kSwapsAfterBadSleep);
    std::printf("goals: achieved within 1%% of target; the waits sleep again, wait CPU at most 0.3 s/s\n");
    std::printf("%-26s %9s %9s %8s %17s %9s %9s %7s\n", "the bad sleep", "target", "achieved", "off",
                "swaps that slept", "wait s", "wait CPU", "CPU/s");
    for (const Conditions& conditions : kBadSleeps) {
        opened = window != nullptr && measureAfterBadSleep(glide, window, conditions) && opened;
    }
    parkWindow(window);
    glide.controls.setLogging(1);
    unloadGlideUnderTest(&glide);
    return opened ? 0 : 1;
}
