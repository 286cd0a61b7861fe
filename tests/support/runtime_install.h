#pragma once
// A runtime put where our DLL searches for it, as a user installs one, and
// taken away again so no later test meets it there.

#include <string>

// Whether `folder` lies inside the Wine prefix the build tree made, the only
// place these helpers write to (false on Windows itself and for "").
bool isInBuildWinePrefix(const std::string& folder);

// Copies `source` into `folder` as glide2x.dll. False, with the reason in
// `failure`, when it cannot, and outside the build tree's Wine prefix.
bool installRuntime(const std::string& source, const std::string& folder, std::string* failure);

// Deletes glide2x.dll from `folder`; nothing outside the build tree's Wine prefix.
void uninstallRuntime(const std::string& folder);
