#pragma once
// The decorated names in the order of their export ordinals from 1: the
// required rows in the byte order of their names, then the optional ones in
// theirs.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "entry_table.h"

inline std::vector<std::string> namesInOrdinalOrder()
{
    auto byteOrder = [](const std::string& a, const std::string& b) { return std::strcmp(a.c_str(), b.c_str()) < 0; };
    std::vector<std::string> names;
    for (const GlideEntry& entry : kEntryList) {
        names.push_back(entry.decoratedName);
    }
    std::sort(names.begin(), names.begin() + kRequiredEntryCount, byteOrder);
    std::sort(names.begin() + kRequiredEntryCount, names.end(), byteOrder);
    return names;
}
