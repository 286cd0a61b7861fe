// Places the stand-in runtime in the Windows directory, loads our DLL beside
// this program, and times one call through our export against one call
// straight into the stand-in's entry, for a 0-, a 2- and a 16-word entry.
// The difference is what the forwarder adds to every Glide call.
//
//   run_under_wine <prefix> forwarding_bench.exe [calls per round]

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "module_lookup.h"
#include "ours_with_standin.h"
#include "standin_control.h"

namespace {

using Word = std::uint32_t;
using NoWords = void(__stdcall*)();
using TwoWords = void(__stdcall*)(Word, Word);
using SixteenWords = void(__stdcall*)(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word,
                                      Word, Word, Word);

constexpr int kRounds = 7;

double secondsNow()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER value;
        QueryPerformanceFrequency(&value);
        return value;
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

template <typename Entry>
void callOnce(Entry entry, Word seed);

template <>
void callOnce(NoWords entry, Word)
{
    entry();
}

template <>
void callOnce(TwoWords entry, Word seed)
{
    entry(seed, seed + 1);
}

template <>
void callOnce(SixteenWords entry, Word seed)
{
    entry(seed, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, seed + 15);
}

template <typename Entry>
double nanosecondsPerCall(Entry entry, long calls)
{
    double start = secondsNow();
    for (long call = 0; call < calls; ++call) {
        callOnce(entry, static_cast<Word>(call));
    }
    return (secondsNow() - start) * 1e9 / static_cast<double>(calls);
}

struct Measured {
    const char* name;
    int words;
    double direct;
    double throughOurs;
};

template <typename Entry>
Measured measure(const char* name, int words, HMODULE ours, HMODULE standin, long calls)
{
    auto direct = moduleFunction<Entry>(standin, name);
    auto forwarded = moduleFunction<Entry>(ours, name);
    Measured best{name, words, 1e30, 1e30};
    if (direct == nullptr || forwarded == nullptr) {
        std::fprintf(stderr, "%s not exported\n", name);
        std::exit(1);
    }
    // Alternating the two within each round lets drift in clock or load hit both alike.
    for (int round = 0; round < kRounds; ++round) {
        best.direct = std::min(best.direct, nanosecondsPerCall(direct, calls));
        best.throughOurs = std::min(best.throughOurs, nanosecondsPerCall(forwarded, calls));
    }
    return best;
}

}  // namespace

int main(int argumentCount, char** arguments)
{
    long calls = argumentCount > 1 ? std::atol(arguments[1]) : 20000000L;
    HMODULE ours = nullptr;
    HMODULE standin = nullptr;
    std::string failure = loadOursWithStandin(&ours, &standin);
    if (!failure.empty()) {
        std::fprintf(stderr, "%s\n", failure.c_str());
        unloadOursWithStandin(ours);
        return 1;
    }
    auto setLogging = moduleFunction<StandinSetLoggingFunction>(standin, "standinSetLogging");
    auto callCount = moduleFunction<StandinCallCountFunction>(standin, "standinCallCount");
    if (setLogging == nullptr || callCount == nullptr) {
        std::fprintf(stderr, "the stand-in lacks its call log controls\n");
        unloadOursWithStandin(ours);
        return 1;
    }
    setLogging(0);

    Measured results[] = {
        measure<NoWords>("_grSstIdle@0", 0, ours, standin, calls),
        measure<TwoWords>("_grDrawLine@8", 2, ours, standin, calls),
        measure<SixteenWords>("_ConvertAndDownloadRle@64", 16, ours, standin, calls),
    };

    std::printf("%ld calls per round, best of %d rounds; the stand-in's call log paused (%d calls logged)\n",
                calls, kRounds, callCount());
    std::printf("%-28s %5s %16s %16s %16s\n", "entry", "words", "direct ns/call", "ours ns/call",
                "added ns/call");
    for (const Measured& result : results) {
        std::printf("%-28s %5d %16.3f %16.3f %16.3f\n", result.name, result.words, result.direct,
                    result.throughOurs, result.throughOurs - result.direct);
    }

    unloadOursWithStandin(ours);
    return 0;
}
