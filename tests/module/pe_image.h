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

// One imported DLL and the functions taken from it, by name ("#N" for an
// import by ordinal).
struct PeImport {
    std::string module;
    std::vector<std::string> functions;
};

// What the loaders of old and new Windows versions read from the headers.
struct PeHeader {
    std::uint32_t imageBase;  // where the DLL would rather be loaded
    std::uint32_t imageSize;
    std::uint16_t osMajor;
    std::uint16_t osMinor;
    std::uint16_t subsystemMajor;
    std::uint16_t subsystemMinor;
    std::uint32_t tlsDirectorySize;
    std::uint32_t relocationDirectorySize;
};

struct PeImage {
    bool valid;
    std::string failure;
    PeHeader header;
    PeExports exports;
    std::vector<PeImport> imports;
    // Executable sections as [start, end) RVAs.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> codeRanges;
};

PeImage readPeImage(const std::string& path);
