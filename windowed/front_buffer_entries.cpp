// Our exports of the entries that name a buffer: each tests the buffer its
// call names and one flag, and for every call off the front-buffer path
// jumps straight into the runtime, as a plain forwarder does: no frame of
// its own, the caller's argument words and return address where they are.
// A call on the path jumps to its function in front_buffer_calls.cpp instead,
// which returns to the caller itself.

#include "board_codes.h"
#include "export_assembly.h"
#include "front_buffer_watch.h"

static_assert(kFrontBuffer == 0, "the assembly tests the buffer word against 0");

// The buffer is the argument word at this offset from the stack pointer;
// only the front buffer while watched goes to the handler.
#define FRONT_BUFFER_EXPORT(name, bytes, bufferOffset, handler) \
    EXPORT_HEADER_LONG(name, bytes)                             \
    "    cmpl $0, " #bufferOffset "(%esp)\n"                    \
    "    jne 1f\n"                                              \
    "    cmpb $0, _frontBufferWatch\n"                          \
    "    jne " handler "\n"                                     \
    "1:  jmp *runtimeSlot_" #name "\n"

asm("    .text\n"
#include "runtime_slot_names.inc"
    FRONT_BUFFER_EXPORT(grLfbReadRegion, 28, 4, "_frontBufferReadRegion")
    FRONT_BUFFER_EXPORT(grLfbWriteRegion, 32, 4, "_frontBufferWriteRegion")
    FRONT_BUFFER_EXPORT(grLfbLock, 24, 8, "_frontBufferLock")
    FRONT_BUFFER_EXPORT(grLfbUnlock, 8, 8, "_frontBufferUnlock")
    // A switch back from the front buffer is on the path too.
    EXPORT_HEADER_LONG(grRenderBuffer, 4)
    "    cmpl $0, 4(%esp)\n"
    "    je 1f\n"
    "    cmpb $0, _frontBufferWatch+1\n"
    "    jne _frontBufferRenderBuffer\n"
    "    jmp *runtimeSlot_grRenderBuffer\n"
    "1:  cmpb $0, _frontBufferWatch\n"
    "    jne _frontBufferRenderBuffer\n"
    "    jmp *runtimeSlot_grRenderBuffer\n");
