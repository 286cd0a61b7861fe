#pragma once
// The stand-in's record of every call it answered, and the scripted results.

#include <cstdint>

#include "standin_control.h"

void recordCall(int index, int wordCount, const std::uint32_t* words);

// The scripted result of a row, if a test set one.
bool scriptedResult(int index, std::uint32_t* result);
