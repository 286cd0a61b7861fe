#include "standin_controls.h"

#include "module_lookup.h"

void resolveStandinControls(HMODULE standin, StandinControls* controls, std::string* missing)
{
    StandinControls& c = *controls;
    resolveExport(standin, "standinReset", &c.reset, missing);
    resolveExport(standin, "standinCallCount", &c.callCount, missing);
    resolveExport(standin, "standinCall", &c.call, missing);
    resolveExport(standin, "standinSetResult", &c.setResult, missing);
    resolveExport(standin, "standinSetScreenSize", &c.setScreenSize, missing);
    resolveExport(standin, "standinSetOpenResult", &c.setOpenResult, missing);
    resolveExport(standin, "standinBuffer", &c.buffer, missing);
    resolveExport(standin, "standinBoardWidth", &c.boardWidth, missing);
    resolveExport(standin, "standinBoardHeight", &c.boardHeight, missing);
    resolveExport(standin, "standinBoundsViolations", &c.boundsViolations, missing);
    resolveExport(standin, "standinLfbWrites", &c.lfbWrites, missing);
    resolveExport(standin, "standinSetLogging", &c.setLogging, missing);
    resolveExport(standin, "standinSetBoard", &c.setBoard, missing);
    resolveExport(standin, "standinSetReadFails", &c.setReadFails, missing);
    resolveExport(standin, "standinHoldInside", &c.holdInside, missing);
    resolveExport(standin, "standinOverlappingCalls", &c.overlappingCalls, missing);
    resolveExport(standin, "standinSetChainsWindow", &c.setChainsWindow, missing);
    resolveExport(standin, "_grLfbReadRegion@28", &c.readRegion, missing);
}
