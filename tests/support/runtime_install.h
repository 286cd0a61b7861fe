#pragma once
// A runtime put where our DLL searches for it, as a user installs one, and
// taken away again so no later test meets it there.

#include <string>

// Copies `source` into `folder` as glide2x.dll. False, with the reason in
// `failure`, when it cannot (also when `folder` is empty).
bool installRuntime(const std::string& source, const std::string& folder, std::string* failure);

// Deletes glide2x.dll from `folder`; nothing when `folder` is empty.
void uninstallRuntime(const std::string& folder);
