#pragma once
// Reads the export and import directories straight from a PE file, as the
// loader of the application will see them.

#include <cstdint>
#include <string>
#include <vector>

struct NamedExport {
    std::string name;
    std::uint32_t ordinal;  // biased: base + index into the address table
    std::uint32_t rva;
};

struct PeExports {
    std::string moduleName;
    std::uint32_t ordinalBase;
    std::uint32_t addressCount;
    std::vector<NamedExport> named;  // in name-table order
    std::uint32_t directoryRva;
    std::uint32_t directorySize;
};

struct PeImage {
    bool valid;
    std::string failure;
    PeExports exports;
    std::vector<std::string> importedModules;
    // Executable sections as [start, end) RVAs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> codeRanges;
};

PeImage readPeImage(const std::string& path);
