#pragma once
// The stand-in runtime's control exports, resolved once from the loaded
// stand-in, so a test scripts and reads the board without naming each export.

#include <windows.h>

#include <cstdint>
#include <string>

#include "standin_control.h"

struct StandinControls {
    StandinResetFunction reset;
    StandinCallCountFunction callCount;
    StandinCallFunction call;
    StandinSetResultFunction setResult;
    StandinSetScreenSizeFunction setScreenSize;
    StandinSetOpenResultFunction setOpenResult;
    StandinBufferFunction buffer;
    int (*boardWidth)();
    int (*boardHeight)();
    StandinBoundsViolationsFunction boundsViolations;
    StandinLfbWritesFunction lfbWrites;
    StandinSetLoggingFunction setLogging;
    StandinSetBoardFunction setBoard;
    StandinSetReadFailsFunction setReadFails;
    StandinHoldInsideFunction holdInside;
    StandinOverlappingCallsFunction overlappingCalls;
    StandinSetChainsWindowFunction setChainsWindow;
    // The stand-in's own grLfbReadRegion, reached without our DLL in between.
    std::uint32_t(__stdcall* readRegion)(std::uint32_t buffer, std::uint32_t x, std::uint32_t y, std::uint32_t width,
                                         std::uint32_t height, std::uint32_t stride, void* destination);
};

// Fills every member from `standin`; the names of those not found are added to `missing`.
void resolveStandinControls(HMODULE standin, StandinControls* controls, std::string* missing);
