// Every Glide entry of the stand-in is a small stdcall stub, expanded from
// the entry list, that hands its index and a pointer to its argument words to
// answerCall and returns its answer: in eax, or on the x87 stack for a Float
// row. The stub removes its own argument words, as the runtime's do.

#include <cstdint>

#include "call_log.h"
#include "board.h"
#include "entry_table.h"
#include "thread_watch.h"

extern "C" __attribute__((force_align_arg_pointer)) std::uint32_t answerCall(int index, const std::uint32_t* words)
{
    enterStandin(index);
    int wordCount = kEntryList[index].argumentBytes / 4;
    recordCall(index, wordCount, words);
    std::uint32_t behaviour = boardAnswer(index, words);
    std::uint32_t result = 0;
    bool scripted = scriptedResult(index, &result);
    leaveStandin();
    return scripted ? result : behaviour;
}

#define STUB_SYMBOL(name, bytes) "__" #name "@" #bytes

#define LOAD_RESULT_Void ""
#define LOAD_RESULT_Word ""
#define LOAD_RESULT_HalfWord ""
#define LOAD_RESULT_Float "    pushl %eax\n    flds (%esp)\n    addl $4, %esp\n"

#define STUB(position, name, bytes, kind)                                \
    "    .globl " STUB_SYMBOL(name, bytes) "\n"                            \
    "    .def " STUB_SYMBOL(name, bytes) "; .scl 2; .type 32; .endef\n"     \
    STUB_SYMBOL(name, bytes) ":\n"                                         \
    "    leal 4(%esp), %eax\n"                                            \
    "    pushl %eax\n"                                                    \
    "    pushl $(" #position "-1)\n"                                      \
    "    call _answerCall\n"                                              \
    "    addl $8, %esp\n" LOAD_RESULT_##kind                               \
    "    ret $" #bytes "\n"

asm("    .text\n"
#define GLIDE_ENTRY(position, name, bytes, kind, handling) STUB(position, name, bytes, kind)
#include "entry_list.inc"
#undef GLIDE_ENTRY
);
