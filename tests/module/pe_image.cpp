/*
 * Loads a 32-bit PE file whole into memory and turns its headers, export directory and import
 * directory into a PeImage. The directories address their data by RVA, so the section table must
 * be read first: fileOffset searches it to find the file position, where readAt and stringAt then
 * fetch the data. Offset 0 means "not found" between these helpers. A failed read comes back as
 * false up to readPeImage, which records a failure text; valid is set only once everything has
 * been read.
 */
#include "pe_image.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// The file as stored on disk, not as mapped. Until readPeImage fills sections, fileOffset finds
// nothing.
struct FileView {
    std::vector<char> bytes;
    std::vector<IMAGE_SECTION_HEADER> sections;
};

// File offset of an RVA, or 0 when no section holds it.
std::size_t fileOffset(const FileView& file, std::uint32_t rva)
{
    for (const IMAGE_SECTION_HEADER& section : file.sections) {
        // Raw data is padded to the file alignment and can exceed the virtual size, so the larger
        // of the two bounds the section.
        std::uint32_t size = std::max(section.Misc.VirtualSize, section.SizeOfRawData);
        if (rva >= section.VirtualAddress && rva < section.VirtualAddress + size) {
            // With a section at RVA 0x2000 and its raw data at 0x800, RVA 0x2010 gives 0x810.
            return rva - section.VirtualAddress + section.PointerToRawData;
        }
    }
    return 0;
}

template <typename Record>
bool readAt(const FileView& file, std::size_t offset, Record* record)
{
    if (offset == 0 || offset + sizeof(Record) > file.bytes.size()) {
        return false;
    }
    // Copied rather than cast, because the offset need not be aligned for Record.
    std::memcpy(record, file.bytes.data() + offset, sizeof(Record));
    return true;
}

std::string stringAt(const FileView& file, std::uint32_t rva)
{
    std::size_t offset = fileOffset(file, rva);
    // Unlike readAt, this reports no failure: an RVA outside every section just yields an empty
    // name.
    if (offset == 0) {
        return "";
    }
    const char* start = file.bytes.data() + offset;
    std::size_t limit = file.bytes.size() - offset;
    return std::string(start, strnlen(start, limit));
}

bool readExports(const FileView& file, const IMAGE_DATA_DIRECTORY& directory, PeExports* exports)
{
    IMAGE_EXPORT_DIRECTORY header;
    if (!readAt(file, fileOffset(file, directory.VirtualAddress), &header)) {
        return false;
    }
    exports->directoryRva = directory.VirtualAddress;
    exports->directorySize = directory.Size;
    exports->moduleName = stringAt(file, header.Name);
    exports->ordinalBase = header.Base;
    exports->addressCount = header.NumberOfFunctions;
    // Walks names, not addresses, so a function exported by ordinal alone counts in addressCount
    // but gets no entry in named.
    for (DWORD position = 0; position < header.NumberOfNames; ++position) {
        DWORD nameRva = 0;
        WORD index = 0;
        DWORD address = 0;
        // The name and ordinal tables run in parallel, and the index found there selects the
        // address. Position 2 reads at names + 8 and ordinals + 4; an index of 5 then reads at
        // functions + 20, and with base 1 the ordinal is 6.
        if (!readAt(file, fileOffset(file, header.AddressOfNames + 4 * position), &nameRva) ||
            !readAt(file, fileOffset(file, header.AddressOfNameOrdinals + 2 * position), &index) ||
            !readAt(file, fileOffset(file, header.AddressOfFunctions + 4 * index), &address)) {
            return false;
        }
        // An address inside the directory's own range is a forwarder string, not code;
        // directoryRva and directorySize let a caller tell.
        exports->named.push_back(NamedExport{stringAt(file, nameRva), header.Base + index, address});
    }
    return true;
}

bool readImportedFunctions(const FileView& file, std::uint32_t thunkRva, std::vector<std::string>* functions)
{
    for (;; thunkRva += sizeof(IMAGE_THUNK_DATA32)) {
        IMAGE_THUNK_DATA32 thunk;
        if (!readAt(file, fileOffset(file, thunkRva), &thunk)) {
            return false;
        }
        // A zero thunk ends the list, which carries no count.
        if (thunk.u1.AddressOfData == 0) {
            return true;
        }
        // The top bit marks an import by ordinal, held in the low 16 bits: 0x80000011 becomes
        // "#17".
        if (thunk.u1.Ordinal & IMAGE_ORDINAL_FLAG32) {
            functions->push_back("#" + std::to_string(thunk.u1.Ordinal & 0xffff));
        } else {
            // Skip the two-byte hint in front of the name.
            functions->push_back(stringAt(file, thunk.u1.AddressOfData + 2));
        }
    }
}

bool readImports(const FileView& file, const IMAGE_DATA_DIRECTORY& directory, std::vector<PeImport>* imports)
{
    // Mapped once, then stepped as a file offset, since the descriptors lie back to back. If no
    // section holds the table, the first readAt fails.
    std::size_t offset = fileOffset(file, directory.VirtualAddress);
    for (;; offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
        IMAGE_IMPORT_DESCRIPTOR descriptor;
        if (!readAt(file, offset, &descriptor)) {
            return false;
        }
        // The descriptor without a name ends the table; directory.Size is not consulted.
        if (descriptor.Name == 0) {
            return true;
        }
        PeImport import{stringAt(file, descriptor.Name), {}};
        // The lookup table names what is imported; old linkers leave it out
        // and only the address table, unbound in the file, holds the names.
        std::uint32_t names = descriptor.OriginalFirstThunk != 0 ? descriptor.OriginalFirstThunk : descriptor.FirstThunk;
        if (!readImportedFunctions(file, names, &import.functions)) {
            return false;
        }
        imports->push_back(import);
    }
}

}  // namespace

PeImage readPeImage(const std::string& path)
{
    PeImage image{};
    std::ifstream stream(path, std::ios::binary);
    FileView file{std::vector<char>(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()), {}};
    IMAGE_DOS_HEADER dos;
    IMAGE_NT_HEADERS32 nt;
    // A file that could not be opened leaves bytes empty, so this catches both a missing and a too
    // short file.
    if (file.bytes.size() < sizeof dos) {
        image.failure = "cannot read " + path;
        return image;
    }
    std::memcpy(&dos, file.bytes.data(), sizeof dos);
    // The order matters: e_lfanew is used only after the DOS signature matches, and nt only after
    // it has been read.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || !readAt(file, dos.e_lfanew, &nt) || nt.Signature != IMAGE_NT_SIGNATURE ||
        nt.OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR32_MAGIC) {
        image.failure = "not a 32-bit PE file";
        return image;
    }
    // The optional header's size comes from the file header, not from sizeof, because the section
    // table starts wherever that stated size ends.
    std::size_t sectionOffset = dos.e_lfanew + offsetof(IMAGE_NT_HEADERS32, OptionalHeader) +
                                nt.FileHeader.SizeOfOptionalHeader;
    for (int index = 0; index < nt.FileHeader.NumberOfSections; ++index) {
        IMAGE_SECTION_HEADER section;
        if (!readAt(file, sectionOffset + index * sizeof section, &section)) {
            image.failure = "truncated section table";
            return image;
        }
        file.sections.push_back(section);
        if (section.Characteristics & IMAGE_SCN_MEM_EXECUTE) {
            image.codeRanges.emplace_back(section.VirtualAddress, section.VirtualAddress + section.Misc.VirtualSize);
        }
    }
    const IMAGE_OPTIONAL_HEADER32& optional = nt.OptionalHeader;
    const IMAGE_DATA_DIRECTORY* directories = optional.DataDirectory;
    image.header = PeHeader{optional.ImageBase, optional.SizeOfImage, optional.MajorOperatingSystemVersion, optional.MinorOperatingSystemVersion,
                            optional.MajorSubsystemVersion,       optional.MinorSubsystemVersion,
                            directories[IMAGE_DIRECTORY_ENTRY_TLS].Size,
                            directories[IMAGE_DIRECTORY_ENTRY_BASERELOC].Size};
    // When the exports fail, the imports are not tried; header and codeRanges are already filled
    // by then, although valid stays false.
    if (!readExports(file, directories[IMAGE_DIRECTORY_ENTRY_EXPORT], &image.exports) ||
        !readImports(file, directories[IMAGE_DIRECTORY_ENTRY_IMPORT], &image.imports)) {
        image.failure = "unreadable export or import directory";
        return image;
    }
    image.valid = true;
    return image;
}
