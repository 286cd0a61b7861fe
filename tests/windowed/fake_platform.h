/*
 * Declares the two fake platform tables that installFakes() copies over the real ones.
 */
#pragma once

#include "gdi_platform.h"
#include "window_platform.h"

extern const GdiPlatform kFakeGdiPlatform;
extern const WindowPlatform kFakeWindowPlatform;
