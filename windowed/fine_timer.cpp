/*
 * Holds WINMM's 1 ms timer period for the caller: one call loads the library and begins the
 * period, the other ends it, and fineTimer carries the module and end call between them.
 */
#include "fine_timer.h"

#include <windows.h>

#include "pacing_clock.h"

namespace {

using TimerPeriodCall = UINT(WINAPI*)(UINT milliseconds);

constexpr UINT kFinestPeriodMilliseconds = 1;
constexpr UINT kTimerGranted = 0;  // TIMERR_NOERROR

struct FineTimer {
    HMODULE winmm;  // loaded while the timer is held, else null
    TimerPeriodCall endPeriod;
};

FineTimer fineTimer = {nullptr, nullptr};

TimerPeriodCall timerCall(HMODULE winmm, const char* name)
{
    return reinterpret_cast<TimerPeriodCall>(reinterpret_cast<void*>(pacingClock.getProcAddress(winmm, name)));
}

}  // namespace

bool takeFineTimer()
{
    giveBackFineTimer();
    HMODULE winmm = pacingClock.loadLibrary("winmm.dll");
    if (winmm == nullptr) {
        return false;
    }
    auto beginPeriod = timerCall(winmm, "timeBeginPeriod");
    auto endPeriod = timerCall(winmm, "timeEndPeriod");
    // Both pointers are checked before beginPeriod runs, so no period is begun that could not be
    // ended.
    if (beginPeriod == nullptr || endPeriod == nullptr || beginPeriod(kFinestPeriodMilliseconds) != kTimerGranted) {
        pacingClock.freeLibrary(winmm);
        return false;
    }
    fineTimer = FineTimer{winmm, endPeriod};
    return true;
}

void giveBackFineTimer()
{
    FineTimer& timer = fineTimer;
    if (timer.winmm == nullptr) {
        return;
    }
    // Must precede the free, as endPeriod points into WINMM, and must repeat the period that was
    // begun.
    timer.endPeriod(kFinestPeriodMilliseconds);
    pacingClock.freeLibrary(timer.winmm);
    timer = FineTimer{nullptr, nullptr};
}
