#include "fine_timer.h"

#include <windows.h>

#include <cstring>

#include "pacing_clock.h"

namespace {

using TimerPeriodCall = UINT(WINAPI*)(UINT milliseconds);

constexpr UINT kFinestPeriodMilliseconds = 1;
constexpr UINT kTimerGranted = 0;  // TIMERR_NOERROR
// The file in the System directory; its name without the separator is the
// module's name.
constexpr char kWinmmFileName[] = "\\winmm.dll";
constexpr const char* kWinmmName = kWinmmFileName + 1;

struct FineTimer {
    HMODULE ownWinmm;  // the System directory's, as this DLL loaded it; else null
    bool loadTried;    // the load is tried once per load of this DLL
    HMODULE heldFrom;  // the WINMM the timer is held from; null while none is held
    TimerPeriodCall endPeriod;
};

FineTimer fineTimer = {nullptr, false, nullptr, nullptr};

TimerPeriodCall timerCall(HMODULE winmm, const char* name)
{
    return reinterpret_cast<TimerPeriodCall>(reinterpret_cast<void*>(pacingClock.getProcAddress(winmm, name)));
}

// "<System directory>\winmm.dll". A directory name that does not fit the
// buffer with the file name is not cut short into some other path: there is
// no WINMM then.
HMODULE loadSystemWinmm()
{
    char path[MAX_PATH];
    UINT length = pacingClock.getSystemDirectory(path, sizeof path);
    if (length == 0 || length + sizeof kWinmmFileName > sizeof path) {
        return nullptr;
    }
    std::memcpy(path + length, kWinmmFileName, sizeof kWinmmFileName);
    return pacingClock.loadLibrary(path);
}

// The System directory's copy, loaded by the first call that needs it.
HMODULE ownWinmm()
{
    FineTimer& timer = fineTimer;
    if (!timer.loadTried) {
        timer.loadTried = true;
        timer.ownWinmm = loadSystemWinmm();
    }
    return timer.ownWinmm;
}

// Our own copy once we have one; else the game's, asked afresh at each open
// since the game may free it between sessions; else the System directory's.
HMODULE findWinmm()
{
    if (fineTimer.ownWinmm != nullptr) {
        return fineTimer.ownWinmm;
    }
    HMODULE gamesCopy = pacingClock.getModuleHandle(kWinmmName);
    return gamesCopy != nullptr ? gamesCopy : ownWinmm();
}

}  // namespace

bool takeFineTimer()
{
    giveBackFineTimer();
    HMODULE winmm = findWinmm();
    if (winmm == nullptr) {
        return false;
    }
    auto beginPeriod = timerCall(winmm, "timeBeginPeriod");
    auto endPeriod = timerCall(winmm, "timeEndPeriod");
    if (beginPeriod == nullptr || endPeriod == nullptr || beginPeriod(kFinestPeriodMilliseconds) != kTimerGranted) {
        return false;
    }
    fineTimer.heldFrom = winmm;
    fineTimer.endPeriod = endPeriod;
    return true;
}

void giveBackFineTimer()
{
    FineTimer& timer = fineTimer;
    if (timer.heldFrom == nullptr) {
        return;
    }
    // The game's copy holds no reference of ours: once the game has freed it,
    // nothing of it may be called.
    if (timer.heldFrom == timer.ownWinmm || pacingClock.getModuleHandle(kWinmmName) == timer.heldFrom) {
        timer.endPeriod(kFinestPeriodMilliseconds);
    }
    timer.heldFrom = nullptr;
    timer.endPeriod = nullptr;
}

void releaseFineTimer()
{
    giveBackFineTimer();
    FineTimer& timer = fineTimer;
    if (timer.ownWinmm != nullptr) {
        pacingClock.freeLibrary(timer.ownWinmm);
    }
    timer = FineTimer{nullptr, false, nullptr, nullptr};
}

MillisecondClock winmmMillisecondClock()
{
    HMODULE winmm = ownWinmm();
    if (winmm == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<MillisecondClock>(
        reinterpret_cast<void*>(pacingClock.getProcAddress(winmm, "timeGetTime")));
}
