// Places the stand-in runtime in the Windows directory, loads our DLL beside
// this program, and times one call through our export against one call
// straight into the stand-in's entry, for a 0-, a 2- and a 16-word entry.
// The difference is what the forwarder adds to every Glide call. Then the
// same for the five entries that name a buffer, off the front-buffer path:
// of the back buffer in a windowed session, and of the front buffer before
// any open (as in full screen), each with words the stand-in answers at
// once, so the difference is what our export adds. Last, the two entries
// that set the colour order of LFB writes, in the windowed session.
//
//   run_under_wine <prefix> forwarding_bench.exe [calls per round] [rounds]
//
// On a machine shared with other work, many short rounds (2000000 41) give
// steadier best figures than a few long ones.

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "module_lookup.h"
#include "ours_with_standin.h"
#include "standin_control.h"
#include "test_window.h"

namespace {

using Word = std::uint32_t;
using NoWords = void(__stdcall*)();
using TwoWords = void(__stdcall*)(Word, Word);
using SixteenWords = void(__stdcall*)(Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word, Word,
                                      Word, Word, Word);
using OneWord = void(__stdcall*)(Word);
using SixWords = Word(__stdcall*)(Word, Word, Word, Word, Word, Word);
using SevenWords = Word(__stdcall*)(Word, Word, Word, Word, Word, Word, Word);
using EightWords = Word(__stdcall*)(Word, Word, Word, Word, Word, Word, Word, Word);
using TwoWordsWord = Word(__stdcall*)(Word, Word);

// The buffer word of the rows below; the others are zero, which the
// stand-in answers without work (no region, no lock information).
Word bufferWord = 1;

int rounds = 7;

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

template <>
void callOnce(OneWord entry, Word)
{
    entry(bufferWord);
}

template <>
void callOnce(TwoWordsWord entry, Word)
{
    entry(0, bufferWord);
}

template <>
void callOnce(SixWords entry, Word)
{
    entry(0, bufferWord, 0, 0, 0, 0);
}

template <>
void callOnce(SevenWords entry, Word)
{
    entry(bufferWord, 0, 0, 0, 0, 0, 0);
}

template <>
void callOnce(EightWords entry, Word)
{
    entry(bufferWord, 0, 0, 0, 0, 0, 0, 0);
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
    const char* when;
    int words;
    double direct;
    double throughOurs;
};

template <typename Entry>
Measured measure(const char* name, const char* when, int words, HMODULE ours, HMODULE standin, long calls)
{
    auto direct = moduleFunction<Entry>(standin, name);
    auto forwarded = moduleFunction<Entry>(ours, name);
    Measured best{name, when, words, 1e30, 1e30};
    if (direct == nullptr || forwarded == nullptr) {
        std::fprintf(stderr, "%s not exported\n", name);
        std::exit(1);
    }
    // Alternating the two within each round lets drift in clock or load hit both alike.
    for (int round = 0; round < rounds; ++round) {
        best.direct = std::min(best.direct, nanosecondsPerCall(direct, calls));
        best.throughOurs = std::min(best.throughOurs, nanosecondsPerCall(forwarded, calls));
    }
    return best;
}

}  // namespace

int main(int argumentCount, char** arguments)
{
    long calls = argumentCount > 1 ? std::atol(arguments[1]) : 20000000L;
    if (argumentCount > 2) {
        rounds = std::max(1, std::atoi(arguments[2]));
    }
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

    // Before any open the front buffer's calls are off the path, as in full screen.
    bufferWord = 0;
    std::vector<Measured> results = {
        measure<NoWords>("_grSstIdle@0", "", 0, ours, standin, calls),
        measure<TwoWords>("_grDrawLine@8", "", 2, ours, standin, calls),
        measure<SixteenWords>("_ConvertAndDownloadRle@64", "", 16, ours, standin, calls),
        measure<SevenWords>("_grLfbReadRegion@28", "front, full screen", 7, ours, standin, calls),
        measure<EightWords>("_grLfbWriteRegion@32", "front, full screen", 8, ours, standin, calls),
        measure<SixWords>("_grLfbLock@24", "front, full screen", 6, ours, standin, calls),
        measure<TwoWordsWord>("_grLfbUnlock@8", "front, full screen", 2, ours, standin, calls),
        measure<OneWord>("_grRenderBuffer@4", "front, full screen", 1, ours, standin, calls),
    };

    // A windowed session: the back buffer's calls, as a game that locks it
    // every frame for its HUD makes them.
    HWND window = createTestWindow(100, 100, 320, 240);
    using WinOpen = Word(__stdcall*)(Word, Word, Word, Word, Word, Word, Word);
    auto winOpen = moduleFunction<WinOpen>(ours, "_grSstWinOpen@28");
    auto winClose = moduleFunction<NoWords>(ours, "_grSstWinClose@0");
    if (window == nullptr || winOpen == nullptr || winClose == nullptr ||
        winOpen(static_cast<Word>(reinterpret_cast<std::uintptr_t>(window)), 7, 0, 2, 0, 2, 1) == 0) {
        std::fprintf(stderr, "no windowed session\n");
        unloadOursWithStandin(ours);
        return 1;
    }
    bufferWord = 1;
    results.push_back(measure<SevenWords>("_grLfbReadRegion@28", "back, windowed", 7, ours, standin, calls));
    results.push_back(measure<EightWords>("_grLfbWriteRegion@32", "back, windowed", 8, ours, standin, calls));
    results.push_back(measure<SixWords>("_grLfbLock@24", "back, windowed", 6, ours, standin, calls));
    results.push_back(measure<TwoWordsWord>("_grLfbUnlock@8", "back, windowed", 2, ours, standin, calls));
    results.push_back(measure<OneWord>("_grRenderBuffer@4", "back, windowed", 1, ours, standin, calls));
    // The colour order of LFB writes, which our exports keep on their way.
    results.push_back(measure<OneWord>("_grLfbWriteColorFormat@4", "windowed", 1, ours, standin, calls));
    results.push_back(measure<TwoWords>("_grLfbWriteColorSwizzle@8", "windowed", 2, ours, standin, calls));
    winClose();

    std::printf("%ld calls per round, best of %d rounds; the stand-in's call log paused (%d calls logged)\n",
                calls, rounds, callCount());
    std::printf("%-28s %-20s %5s %16s %16s %16s\n", "entry", "buffer", "words", "direct ns/call", "ours ns/call",
                "added ns/call");
    for (const Measured& result : results) {
        std::printf("%-28s %-20s %5d %16.3f %16.3f %16.3f\n", result.name, result.when, result.words, result.direct,
                    result.throughOurs, result.throughOurs - result.direct);
    }

    unloadOursWithStandin(ours);
    return 0;
}
