#pragma once
// What a forwarded call must give its caller: the runtime's result, where
// the row's result kind puts it, and nothing left on the x87 stack that the
// kind does not put there. Alike whether the call ends in a recorder or in
// the real stand-in, so both forwarder tests check it here.

#include <cstdint>

#include "entry_table.h"
#include "word_call.h"

void expectResultHandedBack(const WordCallOutcome& outcome, ResultKind kind, std::uint32_t result);
