#pragma once
// Where a load of this DLL finds the procedure page an earlier load of the
// same process made: a named file mapping, whose name carries the process's
// id, holds the page's address. A named object outlives every load of the
// DLL and goes with the process, is private to it by its name on Windows 9x
// too (whose names every process shares), and is neither inherited by a
// child (its environment would be) nor seen by the game (as a window's or
// the environment's would be). What it holds is only trusted once the page
// itself passes its check (trustedProcedurePage).

// The address recorded for this process; null when none is.
void* WINAPI recordedProcessPage();
// Records the page for the process's later loads; does nothing if the name
// is taken already. The mapping is never closed: it lives as the page does.
void WINAPI recordProcessPage(void* page);
