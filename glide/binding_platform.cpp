/*
 * Supplies the call table's default Windows functions.
 */
#include "binding_platform.h"

// Entries fill the struct's fields by position, so keep both orders alike.
BindingPlatform bindingPlatform = {
    GetWindowsDirectoryA, GetSystemDirectoryA, LoadLibraryA, LoadLibraryExA,
    FindResourceA,        GetProcAddress,      FreeLibrary,  MessageBoxA,
    GetFileAttributesA,   GetLastError,        DisableThreadLibraryCalls,
};
