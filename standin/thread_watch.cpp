#include "thread_watch.h"

#include <windows.h>

#include "standin_control.h"

namespace {

volatile LONG threadsInside = 0;
volatile LONG overlappingCalls = 0;
// The next call of this entry sets `reached` and waits for `released`.
volatile LONG heldEntry = -1;
HANDLE heldReached = nullptr;
HANDLE heldReleased = nullptr;

}  // namespace

void enterStandin(int index)
{
    if (InterlockedIncrement(&threadsInside) > 1) {
        InterlockedIncrement(&overlappingCalls);
    }
    if (InterlockedCompareExchange(&heldEntry, -1, index) == index) {
        SetEvent(heldReached);
        WaitForSingleObject(heldReleased, INFINITE);
    }
}

void leaveStandin()
{
    InterlockedDecrement(&threadsInside);
}

extern "C" void standinHoldInside(int index, HANDLE reached, HANDLE released)
{
    heldReached = reached;
    heldReleased = released;
    InterlockedExchange(&heldEntry, index);
}

extern "C" int standinOverlappingCalls()
{
    return overlappingCalls;
}
