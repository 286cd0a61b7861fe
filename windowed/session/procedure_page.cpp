#include "procedure_page.h"

namespace {

// x86 pages are 4 KB: the links' page stays writable, the code's page is
// made executable and read-only once the code is in.
constexpr SIZE_T kPageBytes = 4096;

// What a page of this build says it is; the code beside it is compared too.
constexpr std::uint32_t kPageSignature[kPageSignatureWords] = {0x766C6556, 0x61746E61, 0x67617020, 0x33302065};

}  // namespace

// The page's code, assembled here and copied out. It finds its page from
// its own address (the links' page lies just before the code's), so the
// copy needs no patching. Plain 386 instructions only. It is entered as the
// window procedure (stdcall: return address, window, message, wParam,
// lParam) and keeps in its own frame an exception registration (the
// previous one and its handler) with the MessageRoute after it.
//
// The registration is in force only around the calls into the image, while
// the message holds its count of inImage and so the image cannot go: its
// handler is the image's (unwindHandler), since the system refuses a
// handler outside every image where the process runs with data execution
// prevention. The game's procedure runs with no registration of ours.
#define PROCEDURE_PAGE_STRING(x) #x
#define PROCEDURE_PAGE_NUMBER(x) PROCEDURE_PAGE_STRING(x)
#define PROCEDURE_PAGE_LINKS 10
#define PROCEDURE_PAGE_LINK_TABLE 48
static_assert(PROCEDURE_PAGE_LINKS == kPageLinks, "the code walks every link");
static_assert(PROCEDURE_PAGE_LINK_TABLE == offsetof(ProcedurePage, links), "the code walks the links from here");
// A call into the image, the page in ecx, the message counted in: the
// count marked held and the exception registration in force only around
// it, the route handed to it with the caller's four words; the page back in
// ecx afterwards.
#define PROCEDURE_PAGE_CALL_INTO_IMAGE(slot)         \
    "    movl $1, 48(%esp)\n"                         \
    "    movl 24(%ecx), %eax\n"                       \
    "    movl %eax, 4(%esp)\n"                        \
    "    movl %fs:0, %eax\n"                          \
    "    movl %eax, 0(%esp)\n"                        \
    "    movl %esp, %fs:0\n"                          \
    "    leal 8(%esp), %eax\n"                        \
    "    pushl 68(%esp)\n"                            \
    "    pushl 68(%esp)\n"                            \
    "    pushl 68(%esp)\n"                            \
    "    pushl 68(%esp)\n"                            \
    "    pushl %eax\n"                                \
    "    call *" #slot "(%ecx)\n"                     \
    "    movl 0(%esp), %edx\n"                        \
    "    movl %edx, %fs:0\n"                          \
    "    movl 36(%esp), %ecx\n"                       \
    "    movl $0, 48(%esp)\n"
extern "C" const unsigned char procedurePageCode[];
extern "C" const unsigned char procedurePageCodeEnd[];
extern "C" void procedurePageUnwindHandler();
asm("    .text\n"
    "    .p2align 4\n"
    "_procedurePageCode:\n"
    "    call 0f\n"
    "0:  popl %ecx\n"
    "    subl $(4096 + (0b - _procedurePageCode)), %ecx\n"  // the page
    "    lock incl 12(%ecx)\n"                              // in the image, if it is there
    "    cmpl $0, 0(%ecx)\n"
    "    je 8f\n"
    // The frame: registration at 0, the route at 8, the caller's return
    // address at 52 and its four words from 56.
    "    subl $52, %esp\n"
    "    movl %ecx, 36(%esp)\n"  // route.page
    "    movl 16(%ecx), %eax\n"
    "    movl %eax, 44(%esp)\n"  // route.generation
    PROCEDURE_PAGE_CALL_INTO_IMAGE(4)  // the DLL's route
    "    lock decl 12(%ecx)\n"  // out of the image
    "    movl 8(%esp), %eax\n"
    "    cmpl $1, %eax\n"
    "    je 1f\n"
    "    cmpl $2, %eax\n"
    "    je 2f\n"
    "    movl 12(%esp), %eax\n"  // answered
    "    addl $52, %esp\n"
    "    ret $16\n"
    // Handed on: CallWindowProc with the game's procedure put in front of
    // the caller's four words, so the game returns straight to the caller.
    "1:  movl 16(%esp), %edx\n"
    "    movl 20(%esp), %eax\n"
    "    addl $52, %esp\n"
    "    pushl (%esp)\n"
    "    movl %edx, 4(%esp)\n"
    "    jmp *%eax\n"
    // Called from here, so the game's procedure returns into the page.
    "2:  pushl 68(%esp)\n"
    "    pushl 68(%esp)\n"
    "    pushl 68(%esp)\n"
    "    pushl 68(%esp)\n"
    "    pushl 32(%esp)\n"  // the game's procedure
    "    call *40(%esp)\n"  // CallWindowProcA or W
    "    movl %eax, 12(%esp)\n"
    "    movl 24(%esp), %eax\n"  // the undo
    "    testl %eax, %eax\n"
    "    je 3f\n"
    "    pushl 32(%esp)\n"
    "    pushl 32(%esp)\n"
    "    call *%eax\n"
    "3:  movl 36(%esp), %ecx\n"
    "    lock incl 12(%ecx)\n"
    "    cmpl $0, 0(%ecx)\n"
    "    je 4f\n"  // the DLL went away inside the game's procedure
    "    movl 16(%ecx), %eax\n"
    "    cmpl %eax, 44(%esp)\n"
    "    jne 4f\n"  // and another load took the page up since
    PROCEDURE_PAGE_CALL_INTO_IMAGE(8)  // the DLL's finish
    "4:  lock decl 12(%ecx)\n"
    "    movl 12(%esp), %eax\n"
    "    addl $52, %esp\n"
    "    ret $16\n"
    // The DLL is gone: a window still served is handed straight on.
    "8:  lock decl 12(%ecx)\n"
    "    movl 4(%esp), %edx\n"
    "    addl $" PROCEDURE_PAGE_NUMBER(PROCEDURE_PAGE_LINK_TABLE) ", %ecx\n"
    "    movl $" PROCEDURE_PAGE_NUMBER(PROCEDURE_PAGE_LINKS) ", %eax\n"
    "6:  cmpl %edx, 0(%ecx)\n"
    "    je 7f\n"
    "    addl $16, %ecx\n"
    "    decl %eax\n"
    "    jne 6b\n"
    "    ret $16\n"  // eax is 0
    "7:  movl 4(%ecx), %edx\n"
    "    movl 8(%ecx), %eax\n"
    "    pushl (%esp)\n"
    "    movl %edx, 4(%esp)\n"
    "    jmp *%eax\n"
    // The end of an unwind through the frame, the page in ecx: the last
    // instructions after the count is given back run here, not in the image.
    "_procedurePageCountOut:\n"
    "    lock decl 12(%ecx)\n"
    "    movl $1, %eax\n"  // ExceptionContinueSearch
    "    ret\n"
    "_procedurePageCodeEnd:\n"
    // The handler, in the image: called by the system with (record, the
    // registration, context, dispatcher). EH_UNWINDING or EH_EXIT_UNWIND in
    // the record's flags is an unwind through the frame, which then gives
    // its count back.
    "    .p2align 4\n"
    "_procedurePageUnwindHandler:\n"
    "    movl 4(%esp), %eax\n"
    "    testl $6, 4(%eax)\n"
    "    je 5f\n"
    "    movl 8(%esp), %eax\n"
    "    cmpl $0, 48(%eax)\n"
    "    je 5f\n"
    "    movl $0, 48(%eax)\n"
    "    movl 36(%eax), %ecx\n"
    "    leal (4096 + (_procedurePageCountOut - _procedurePageCode))(%ecx), %eax\n"
    "    jmp *%eax\n"
    "5:  movl $1, %eax\n"
    "    ret\n");

namespace {

using QueryCall = SIZE_T(WINAPI*)(LPCVOID address, PMEMORY_BASIC_INFORMATION information, SIZE_T size);

// Committed memory that can be read (and written, if asked) from `address`
// on for a whole page, asked of the system so that nothing is read that is
// not there. Windows 9x reports protections of its own for code, so any
// readable one passes; the signature and the code itself are what is trusted.
bool committedPage(QueryCall query, const void* address, bool writable)
{
    const DWORD readable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ |
                           PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;
    const DWORD writableKinds = PAGE_READWRITE | PAGE_EXECUTE_READWRITE;
    MEMORY_BASIC_INFORMATION region{};
    return query(address, &region, sizeof region) == sizeof region && region.State == MEM_COMMIT &&
           (region.Protect & (PAGE_GUARD | PAGE_NOACCESS)) == 0 &&
           (region.Protect & (writable ? writableKinds : readable)) != 0 && region.BaseAddress == address &&
           region.RegionSize >= kPageBytes;
}

const unsigned char* codeOf(const ProcedurePage* page)
{
    return reinterpret_cast<const unsigned char*>(page) + kPageBytes;
}

}  // namespace

ProcedurePage* trustedProcedurePage(void* recorded)
{
    auto* page = static_cast<ProcedurePage*>(recorded);
    // Not among Windows 95's imports by name everywhere this DLL is built
    // for; every KERNEL32 has it.
    auto query = reinterpret_cast<QueryCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("KERNEL32.DLL"), "VirtualQuery")));
    if (page == nullptr || query == nullptr || !committedPage(query, page, true) ||
        !committedPage(query, codeOf(page), false) || page->self != page) {
        return nullptr;
    }
    for (int word = 0; word < kPageSignatureWords; ++word) {
        if (page->signature[word] != kPageSignature[word]) {
            return nullptr;
        }
    }
    for (const unsigned char* from = procedurePageCode; from < procedurePageCodeEnd; ++from) {
        if (codeOf(page)[from - procedurePageCode] != *from) {
            return nullptr;
        }
    }
    return page;
}

ProcedurePage* makeProcedurePage()
{
    auto* base = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 2 * kPageBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base == nullptr) {
        return nullptr;
    }
    auto* page = reinterpret_cast<ProcedurePage*>(base);
    // VirtualAlloc hands out zeroed memory: no link, no count, no load.
    unsigned char* code = base + kPageBytes;
    for (const unsigned char* from = procedurePageCode; from < procedurePageCodeEnd; ++from) {
        code[from - procedurePageCode] = *from;
    }
    DWORD previous = 0;
    SIZE_T codeBytes = static_cast<SIZE_T>(procedurePageCodeEnd - procedurePageCode);
    if (!VirtualProtect(code, kPageBytes, PAGE_EXECUTE_READ, &previous) ||
        !FlushInstructionCache(GetCurrentProcess(), code, codeBytes)) {
        // Nothing has been handed its address yet.
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    page->self = page;
    for (int word = 0; word < kPageSignatureWords; ++word) {
        page->signature[word] = kPageSignature[word];
    }
    return page;
}

bool takeProcedurePage(ProcedurePage* page, RouteCall route, RouteCall finish)
{
    if (!__sync_bool_compare_and_swap(&page->taken, 0u, 1u)) {
        return false;
    }
    // In this order: a message that finds dllLoaded set finds this load's
    // route, finish, handler and generation.
    page->route = route;
    page->finish = finish;
    page->unwindHandler = reinterpret_cast<void*>(&procedurePageUnwindHandler);
    page->generation += 1;
    __sync_lock_test_and_set(&page->dllLoaded, 1u);
    return true;
}

void giveUpProcedurePage(ProcedurePage* page)
{
    __sync_lock_release(&page->taken);
}

bool messageInImage(const ProcedurePage* page)
{
    return page->inImage != 0;
}

WNDPROC pageProcedure(const ProcedurePage* page)
{
    return reinterpret_cast<WNDPROC>(reinterpret_cast<std::uintptr_t>(page) + kPageBytes);
}
