#pragma once
// Under Xvfb there is no window manager, and Wine waits two seconds for one
// each time it unmaps a window it has handed to the manager. Tests that show
// many top-level windows (message boxes among them) ask Wine to manage none.

// Sets HKCU\Software\Wine\X11 Driver "Managed" to "N". Wine's X11 driver
// reads it when it starts, at the process's first window, so call this
// before any window is made.
void leaveWindowsUnmanaged();
