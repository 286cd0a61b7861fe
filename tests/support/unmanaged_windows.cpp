/*
 * Opens or creates one per-user registry key and writes one string value to it; if the key cannot
 * be opened, nothing changes.
 */
#include "unmanaged_windows.h"

#include <windows.h>

void leaveWindowsUnmanaged()
{
    HKEY key = nullptr;
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    static const char kNo[] = "N";
    // sizeof kNo is 2, so the terminating zero is stored with the letter, as REG_SZ data needs.
    RegSetValueExA(key, "Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(kNo), sizeof kNo);
    RegCloseKey(key);
}
