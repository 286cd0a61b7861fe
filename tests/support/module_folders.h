#pragma once
// The folders a test meets modules in: its own, where our DLL sits as it
// sits beside a game, and the prefix's Windows and System directories, where
// our DLL looks for the board's runtime.

#include <string>

// The folder of the running executable, without a trailing backslash.
std::string executableFolder();

// Empty when Windows cannot give the folder.
std::string windowsDirectory();
std::string systemDirectory();

// "<folder>\glide2x.dll": the name both our DLL and the runtime go by.
std::string glideLibraryIn(const std::string& folder);
