/*
 * Records calls in order and holds one optional scripted result per entry, both in callLog. Tests
 * read the calls back by position, and scriptedResult tells the answering code whether a test's
 * word replaces the entry's own answer.
 */
#include "call_log.h"

#include <cstring>

#include "board.h"
#include "entry_table.h"

namespace {

constexpr int kLogCapacity = 8192;

struct CallLog {
    bool paused;  // benchmarks measure the call, not the bookkeeping
    int count;
    StandinCall calls[kLogCapacity];
    // A separate flag lets a test script zero as a result.
    bool hasResult[kEntryCount];
    std::uint32_t results[kEntryCount];
};

CallLog callLog;

}  // namespace

void recordCall(int index, int wordCount, const std::uint32_t* words)
{
    // A full log keeps its oldest calls: tests read the start of a sequence.
    if (callLog.paused || callLog.count == kLogCapacity) {
        return;
    }
    StandinCall& call = callLog.calls[callLog.count++];
    call.index = index;
    call.wordCount = wordCount;
    // Slots are reused after a reset, so clearing first keeps an older call's words out: a
    // two-word call leaves words[2] to words[15] zero.
    std::memset(call.words, 0, sizeof call.words);
    std::memcpy(call.words, words, static_cast<std::size_t>(wordCount) * sizeof *words);
}

bool scriptedResult(int index, std::uint32_t* result)
{
    if (!callLog.hasResult[index]) {
        return false;
    }
    *result = callLog.results[index];
    return true;
}

extern "C" {

void standinReset()
{
    callLog.paused = false;
    // Old entries stay in memory but are out of reach, as standinCall checks positions against
    // count.
    callLog.count = 0;
    std::memset(callLog.hasResult, 0, sizeof callLog.hasResult);
    resetBoard();
}

int standinCallCount()
{
    return callLog.count;
}

int standinCall(int position, StandinCall* call)
{
    if (position < 0 || position >= callLog.count) {
        return 0;
    }
    *call = callLog.calls[position];
    return 1;
}

void standinSetResult(int index, std::uint32_t word)
{
    if (index < 0 || index >= kEntryCount) {
        return;
    }
    callLog.hasResult[index] = true;
    callLog.results[index] = word;
}

void standinSetLogging(int enabled)
{
    callLog.paused = enabled == 0;
}

}  // extern "C"
