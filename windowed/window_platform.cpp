#include "window_platform.h"

WindowPlatform windowPlatform = {
    IsWindow,     GetWindowRect,  GetClientRect, GetDC,         ReleaseDC,
    CreateCompatibleDC, CreateDIBSection, SelectObject, DeleteObject, DeleteDC,
    BitBlt,       StretchBlt,     SetStretchBltMode, PatBlt,
    CreatePalette,  SelectPalette, RealizePalette, UpdateColors,
};
