#pragma once

#include "window_platform.h"

extern const WindowPlatform kFakePlatform;
