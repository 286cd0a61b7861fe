#include <windows.h>

#include "process_page_registry.h"

namespace {

using CreateMappingCall = HANDLE(WINAPI*)(HANDLE file, LPSECURITY_ATTRIBUTES security, DWORD protection,
                                          DWORD sizeHigh, DWORD sizeLow, LPCSTR name);
using OpenMappingCall = HANDLE(WINAPI*)(DWORD access, BOOL inherit, LPCSTR name);
using MapViewCall = LPVOID(WINAPI*)(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes);
using UnmapViewCall = BOOL(WINAPI*)(LPCVOID view);
using CloseHandleCall = BOOL(WINAPI*)(HANDLE object);
using ProcessIdCall = DWORD(WINAPI*)();

// Looked up by name, so the import table stays as it was; every KERNEL32
// from Windows 95 on has them all.
struct MappingCalls {
    CreateMappingCall create;
    OpenMappingCall open;
    MapViewCall map;
    UnmapViewCall unmap;
    CloseHandleCall close;
    ProcessIdCall processId;
};

template <typename Call>
Call kernelCall(HMODULE kernel, const char* name)
{
    return reinterpret_cast<Call>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

bool bound(MappingCalls* calls)
{
    HMODULE kernel = GetModuleHandleA("KERNEL32.DLL");
    if (kernel == nullptr) {
        return false;
    }
    calls->create = kernelCall<CreateMappingCall>(kernel, "CreateFileMappingA");
    calls->open = kernelCall<OpenMappingCall>(kernel, "OpenFileMappingA");
    calls->map = kernelCall<MapViewCall>(kernel, "MapViewOfFile");
    calls->unmap = kernelCall<UnmapViewCall>(kernel, "UnmapViewOfFile");
    calls->close = kernelCall<CloseHandleCall>(kernel, "CloseHandle");
    calls->processId = kernelCall<ProcessIdCall>(kernel, "GetCurrentProcessId");
    return calls->create != nullptr && calls->open != nullptr && calls->map != nullptr && calls->unmap != nullptr &&
           calls->close != nullptr && calls->processId != nullptr;
}

constexpr char kNamePrefix[] = "VelvantaProcedurePage.";
constexpr int kNameBytes = sizeof kNamePrefix - 1 + 8 + 1;

void nameFor(DWORD processId, char (&name)[kNameBytes])
{
    int at = 0;
    for (; kNamePrefix[at] != '\0'; ++at) {
        name[at] = kNamePrefix[at];
    }
    for (int shift = 28; shift >= 0; shift -= 4) {
        name[at++] = "0123456789ABCDEF"[(processId >> shift) & 0xF];
    }
    name[at] = '\0';
}

}  // namespace

void* WINAPI recordedProcessPage()
{
    MappingCalls calls;
    if (!bound(&calls)) {
        return nullptr;
    }
    char name[kNameBytes];
    nameFor(calls.processId(), name);
    HANDLE mapping = calls.open(FILE_MAP_READ, FALSE, name);
    if (mapping == nullptr) {
        return nullptr;
    }
    void* page = nullptr;
    auto* view = static_cast<void* const*>(calls.map(mapping, FILE_MAP_READ, 0, 0, sizeof page));
    if (view != nullptr) {
        page = *view;
        calls.unmap(view);
    }
    calls.close(mapping);
    return page;
}

void WINAPI recordProcessPage(void* page)
{
    MappingCalls calls;
    if (!bound(&calls)) {
        return;
    }
    char name[kNameBytes];
    nameFor(calls.processId(), name);
    HANDLE mapping = calls.create(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, sizeof page, name);
    if (mapping == nullptr) {
        return;
    }
    // Someone else's, or one whose page did not pass: not overwritten.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        calls.close(mapping);
        return;
    }
    auto* view = static_cast<void**>(calls.map(mapping, FILE_MAP_WRITE, 0, 0, sizeof page));
    if (view == nullptr) {
        calls.close(mapping);
        return;
    }
    *view = page;
    calls.unmap(view);
}
