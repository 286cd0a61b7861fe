#include "game_thread.h"

#include <windows.h>

namespace {

// Our entries under way, plus kMessageClaim while a window message has the
// runtime. Interlocked by the 486's own instructions: Windows 95's
// InterlockedIncrement gives back only the sign, and it lacks
// InterlockedCompareExchange.
volatile LONG callsUnderWay = 0;
constexpr LONG kMessageClaim = 0x10000;
volatile DWORD gameThread = 0;
volatile DWORD claimingThread = 0;

}  // namespace

void enterGameCall()
{
    DWORD self = GetCurrentThreadId();
    gameThread = self;
    for (;;) {
        LONG now = __sync_add_and_fetch(&callsUnderWay, 1);
        // A message of this very thread that has the runtime (a game that
        // swaps from inside its own palette message) is the same thread.
        if (now < kMessageClaim || claimingThread == self) {
            return;
        }
        __sync_sub_and_fetch(&callsUnderWay, 1);
        // Not Sleep(0): on Windows 9x that never lets a thread of lower
        // priority run, and the window's thread may be one.
        Sleep(1);
    }
}

void leaveGameCall()
{
    __sync_sub_and_fetch(&callsUnderWay, 1);
}

bool claimRuntimeForMessage()
{
    DWORD self = GetCurrentThreadId();
    if (gameThread != self || !__sync_bool_compare_and_swap(&callsUnderWay, 0, kMessageClaim)) {
        return false;
    }
    // The game moved to another thread just now: that thread is the one to
    // call the runtime (it waits for this claim to be given back).
    if (gameThread != self) {
        __sync_sub_and_fetch(&callsUnderWay, kMessageClaim);
        return false;
    }
    claimingThread = self;
    return true;
}

void releaseRuntimeForMessage()
{
    claimingThread = 0;
    __sync_sub_and_fetch(&callsUnderWay, kMessageClaim);
}
