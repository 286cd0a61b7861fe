#include "binding_platform.h"

BindingPlatform bindingPlatform = {
    GetWindowsDirectoryA, GetSystemDirectoryA, LoadLibraryA,
    GetProcAddress,       FreeLibrary,         MessageBoxA,
};
