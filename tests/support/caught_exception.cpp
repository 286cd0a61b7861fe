#include "caught_exception.h"

namespace {

// The registration first, as the system reads it; the landing after.
struct CatchFrame {
    CatchFrame* next;
    void* handler;
    void* landing[5];  // __builtin_setjmp's
};

CatchFrame* registeredFrame()
{
    CatchFrame* frame;
    asm volatile("movl %%fs:0, %0" : "=r"(frame));
    return frame;
}

void registerFrame(CatchFrame* frame)
{
    asm volatile("movl %0, %%fs:0" : : "r"(frame) : "memory");
}

EXCEPTION_DISPOSITION __cdecl catchGameException(EXCEPTION_RECORD* record, void* establisher, CONTEXT*, void*)
{
    if ((record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND)) != 0 ||
        record->ExceptionCode != kGameExceptionCode) {
        return ExceptionContinueSearch;
    }
    auto* frame = static_cast<CatchFrame*>(establisher);
    // Every frame registered above this one is told of the unwind and
    // taken off; this one is then the registered one again.
    RtlUnwind(frame, nullptr, record, nullptr);
    __builtin_longjmp(frame->landing, 1);
}

}  // namespace

void raiseGameException()
{
    RaiseException(kGameExceptionCode, 0, 0, nullptr);
}

bool callCatchingGameException(void (*body)(void* argument), void* argument)
{
    CatchFrame frame;
    frame.handler = reinterpret_cast<void*>(&catchGameException);
    frame.next = registeredFrame();
    if (__builtin_setjmp(frame.landing) != 0) {
        registerFrame(frame.next);
        return true;
    }
    registerFrame(&frame);
    body(argument);
    registerFrame(frame.next);
    return false;
}
