#include "window_platform.h"

WindowPlatform windowPlatform = {
    IsWindow,     GetWindowRect,  GetClientRect, GetDC,         ReleaseDC,
    CreateCompatibleDC, CreateDIBSection, SelectObject, DeleteObject, DeleteDC,
    BitBlt,       CreatePalette,  SelectPalette, RealizePalette, UpdateColors,
};
