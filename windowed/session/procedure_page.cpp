#include "procedure_page.h"

namespace {

// x86 pages are 4 KB: the links' page stays writable, the code's page is
// made executable and read-only once the code is in.
constexpr SIZE_T kPageBytes = 4096;

}  // namespace

// The page's code, assembled here and copied out. It finds its page from
// its own address (the links' page lies just before the code's), so the
// copy needs no patching. Plain 386 instructions only. It is entered as the
// window procedure (stdcall: return address, window, message, wParam,
// lParam) and keeps the MessageRoute in its own frame. The counts are left
// as late as the code allows: after the last decrement of inPage only the
// return or the jump on into the game's procedure is left to run here.
#define PROCEDURE_PAGE_STRING(x) #x
#define PROCEDURE_PAGE_NUMBER(x) PROCEDURE_PAGE_STRING(x)
#define PROCEDURE_PAGE_LINKS 10
#define PROCEDURE_PAGE_LINK_TABLE 28
#define PROCEDURE_PAGE_PATH 188
static_assert(PROCEDURE_PAGE_LINKS == kPageLinks, "the code walks every link");
static_assert(PROCEDURE_PAGE_LINK_TABLE == offsetof(ProcedurePage, links), "the code walks the links from here");
static_assert(PROCEDURE_PAGE_PATH == offsetof(ProcedurePage, ownPath), "the code passes the path from here");
extern "C" const unsigned char procedurePageCode[];
extern "C" const unsigned char procedurePageCodeEnd[];
asm("    .text\n"
    "    .p2align 4\n"
    "_procedurePageCode:\n"
    "    call 0f\n"
    "0:  popl %ecx\n"
    "    subl $(4096 + (0b - _procedurePageCode)), %ecx\n"  // the page
    "    lock incl 16(%ecx)\n"                              // in the page
    "    lock incl 12(%ecx)\n"                              // in the image, if it is there
    "    cmpl $0, 0(%ecx)\n"
    "    je 8f\n"
    "    subl $40, %esp\n"  // the MessageRoute
    "    movl %ecx, 28(%esp)\n"
    "    movl %esp, %eax\n"
    "    pushl 56(%esp)\n"  // lParam
    "    pushl 56(%esp)\n"  // wParam
    "    pushl 56(%esp)\n"  // message
    "    pushl 56(%esp)\n"  // window
    "    pushl %eax\n"
    "    call *4(%ecx)\n"  // the DLL's route
    "    movl 28(%esp), %ecx\n"
    "    lock decl 12(%ecx)\n"  // out of the image
    "    cmpl $0, 36(%esp)\n"
    "    je 9f\n"
    "    cmpl $0, 0(%ecx)\n"
    "    je 9f\n"
    "    leal " PROCEDURE_PAGE_NUMBER(PROCEDURE_PAGE_PATH) "(%ecx), %eax\n"
    "    pushl %eax\n"
    "    call *20(%ecx)\n"  // LoadLibraryA of the DLL's own path
    "    movl 28(%esp), %ecx\n"
    "    cmpl $0, 0(%ecx)\n"
    "    jne 9f\n"
    "    testl %eax, %eax\n"
    "    je 9f\n"
    "    pushl %eax\n"  // a fresh copy, loaded after the unload of ours
    "    call *24(%ecx)\n"
    "    movl 28(%esp), %ecx\n"
    "9:  movl 0(%esp), %eax\n"
    "    cmpl $1, %eax\n"
    "    je 1f\n"
    "    cmpl $2, %eax\n"
    "    je 2f\n"
    "    movl 4(%esp), %eax\n"  // answered
    "    addl $40, %esp\n"
    "    lock decl 16(%ecx)\n"
    "    ret $16\n"
    // Handed on: CallWindowProc with the game's procedure put in front of
    // the caller's four words, so the game returns straight to the caller.
    "1:  movl 8(%esp), %edx\n"
    "    movl 12(%esp), %eax\n"
    "    addl $40, %esp\n"
    "    pushl (%esp)\n"
    "    movl %edx, 4(%esp)\n"
    "    lock decl 16(%ecx)\n"
    "    jmp *%eax\n"
    // Called from here, so the game's procedure returns into the page.
    "2:  pushl 56(%esp)\n"
    "    pushl 56(%esp)\n"
    "    pushl 56(%esp)\n"
    "    pushl 56(%esp)\n"
    "    pushl 24(%esp)\n"  // the game's procedure
    "    call *32(%esp)\n"  // CallWindowProcA or W
    "    movl %eax, 4(%esp)\n"
    "    movl 16(%esp), %eax\n"  // the undo
    "    testl %eax, %eax\n"
    "    je 3f\n"
    "    pushl 24(%esp)\n"
    "    pushl 24(%esp)\n"
    "    call *%eax\n"
    "3:  movl 28(%esp), %ecx\n"
    "    lock incl 12(%ecx)\n"
    "    cmpl $0, 0(%ecx)\n"
    "    je 4f\n"  // the DLL went away inside the game's procedure
    "    movl %esp, %eax\n"
    "    pushl 56(%esp)\n"
    "    pushl 56(%esp)\n"
    "    pushl 56(%esp)\n"
    "    pushl 56(%esp)\n"
    "    pushl %eax\n"
    "    call *8(%ecx)\n"  // the DLL's finish
    "    movl 28(%esp), %ecx\n"
    "4:  lock decl 12(%ecx)\n"
    "    movl 4(%esp), %eax\n"
    "    addl $40, %esp\n"
    "    lock decl 16(%ecx)\n"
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
    "    andl $-4096, %ecx\n"  // the links lie in the page's first 4 KB
    "    lock decl 16(%ecx)\n"
    "    ret $16\n"  // eax is 0
    "7:  movl 4(%ecx), %edx\n"
    "    movl 8(%ecx), %eax\n"
    "    andl $-4096, %ecx\n"
    "    pushl (%esp)\n"
    "    movl %edx, 4(%esp)\n"
    "    lock decl 16(%ecx)\n"
    "    jmp *%eax\n"
    "_procedurePageCodeEnd:\n");

ProcedurePage* makeProcedurePage(RouteCall route, RouteCall finish)
{
    auto* base = static_cast<unsigned char*>(
        VirtualAlloc(nullptr, 2 * kPageBytes, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    if (base == nullptr) {
        return nullptr;
    }
    auto* page = reinterpret_cast<ProcedurePage*>(base);
    // VirtualAlloc hands out zeroed memory: no link, no count, no path.
    page->route = route;
    page->finish = finish;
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
    page->dllLoaded = 1;
    return page;
}

bool messageInImage(const ProcedurePage* page)
{
    return page->inImage != 0;
}

bool messageInPage(const ProcedurePage* page)
{
    return page->inPage != 0;
}

void freeProcedurePage(ProcedurePage* page)
{
    VirtualFree(page, 0, MEM_RELEASE);
}

WNDPROC pageProcedure(const ProcedurePage* page)
{
    return reinterpret_cast<WNDPROC>(reinterpret_cast<std::uintptr_t>(page) + kPageBytes);
}
