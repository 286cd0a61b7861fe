#pragma once
// What the stand-in runtime offers tests besides the Glide entries: its call
// log and the answers a test can script. Tests find these by name with
// GetProcAddress; all are cdecl and exported undecorated.

#include <cstdint>

struct StandinCall {
    std::int32_t index;      // zero-based entry index
    std::int32_t wordCount;  // argument words received
    std::uint32_t words[16];
};

using StandinResetFunction = void (*)();
using StandinCallCountFunction = int (*)();
using StandinCallFunction = int (*)(int position, StandinCall* call);  // 0 when out of range
using StandinSetResultFunction = void (*)(int index, std::uint32_t word);  // a Float row takes its bits
using StandinSetScreenSizeFunction = void (*)(int width, int height);  // 0, 0: from the resolution code
using StandinSetOpenResultFunction = void (*)(std::uint32_t result);   // grSstWinOpen's answer; 0 fails it
using StandinBufferFunction = std::uint16_t* (*)(int buffer);           // 0 front, 1 back; null when closed
using StandinBoundsViolationsFunction = int (*)();  // reads given a destination outside its memory
using StandinLfbWritesFunction = int (*)();  // region writes and write locks that reached a buffer
using StandinSetLoggingFunction = void (*)(int enabled);  // 0 stops the call log; standinReset restarts it
// grSstQueryHardware then reports one board of this type and fbiRev and
// returns 1; until then (and after standinReset) it finds no board.
using StandinSetBoardFunction = void (*)(std::uint32_t type, std::uint32_t fbiRevision);
// Non-zero: every grLfbReadRegion then fails and writes nothing, as a read
// whose buffer lock fails does; 0 (and standinReset) reads again.
using StandinSetReadFailsFunction = void (*)(int fails);

// The next call of this entry (zero-based index) sets the event `reached`
// and waits for `released` before it does anything; -1 holds none.
using StandinHoldInsideFunction = void (*)(int index, void* reached, void* released);
// Non-zero: each grSstWinOpen then chains a procedure of the stand-in's in
// front of the window's, and the close (or grGlideShutdown) puts back the
// one it replaced; 0 (and standinReset) stops it.
using StandinSetChainsWindowFunction = void (*)(int chains);
// Calls that came while another thread was inside the stand-in.
using StandinOverlappingCallsFunction = int (*)();

// Where the stand-in's DllMain notes its attach and detach, readable while
// the loader lock is held: "attached" or "detached".
constexpr char kStandinStateVariable[] = "GLIDE2X_STANDIN_STATE";
