#pragma once
// One stdcall target per row of the entry list, with the row's argument
// words and result kind: it notes which row was reached with which words and
// returns the scripted result word (on the x87 stack for a Float row).

#include <cstdint>
#include <vector>

#include "entry_table.h"

struct ReceivedCall {
    int index;
    int wordCount;
    std::uint32_t words[16];
};

extern std::vector<ReceivedCall> receivedCalls;
extern std::uint32_t recorderResult;  // a Float row returns these bits

extern const void* const kRowRecorders[kEntryCount];
