// Regions placed against no-access pages: each a reservation one page larger than its pages.
#include "guard_pages.h"

#include <map>

#include "import_hooks.h"

namespace {

constexpr SIZE_T kAlignment = 16;
constexpr BYTE kSlackPattern = 0xFD;

struct Placed {
    void* reserved;  // the reservation the region lies in, released with it
    SIZE_T bytes;    // as asked for
    BYTE* bodyEnd;   // the end of its committed pages: the bytes from its end to here are slack
};

GuardSide side;
SIZE_T pageBytes;
std::map<void*, Placed> placed;  // each region handed out
decltype(&VirtualAlloc) nextVirtualAlloc = VirtualAlloc;
decltype(&VirtualFree) nextVirtualFree = VirtualFree;

// A write into the slack between a region's end and the no-access page cannot fault: it is found
// when the region is released, and the program stops there as a fault would have stopped it.
void CheckSlack(void* region, const Placed& where)
{
    const BYTE* slack = static_cast<const BYTE*>(region) + where.bytes;
    for (const BYTE* at = slack; at < where.bodyEnd; ++at) {
        if (*at == kSlackPattern) continue;
        char line[160];
        const int length =
            wsprintfA(line, "guard pages: byte %lu past the end of a region of %lu bytes was written\r\n",
                      static_cast<unsigned long>(at - slack), static_cast<unsigned long>(where.bytes));
        // Its result is not needed: the exit status says the same.
        DWORD written;
        WriteFile(GetStdHandle(STD_ERROR_HANDLE), line, DWORD(length), &written, nullptr);
        TerminateProcess(GetCurrentProcess(), 4);
    }
}

LPVOID WINAPI GuardedVirtualAlloc(LPVOID address, SIZE_T bytes, DWORD type, DWORD protection)
{
    // Only fresh regions are placed; the plug-in asks for no other kind.
    if (address != nullptr || type != MEM_COMMIT || bytes == 0)
        return nextVirtualAlloc(address, bytes, type, protection);
    if (bytes > ~SIZE_T(0) - kAlignment - 2 * pageBytes) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const SIZE_T rounded = (bytes + kAlignment - 1) & ~(kAlignment - 1);
    const SIZE_T bodyBytes = (rounded + pageBytes - 1) / pageBytes * pageBytes;
    BYTE* reserved =
        static_cast<BYTE*>(nextVirtualAlloc(nullptr, bodyBytes + pageBytes, MEM_RESERVE, PAGE_NOACCESS));
    if (reserved == nullptr) return nullptr;
    BYTE* body = side == GuardSide::End ? reserved : reserved + pageBytes;
    if (nextVirtualAlloc(body, bodyBytes, MEM_COMMIT, protection) == nullptr) {
        const DWORD error = GetLastError();
        nextVirtualFree(reserved, 0, MEM_RELEASE);  // ours, just reserved: cannot fail
        SetLastError(error);
        return nullptr;
    }
    BYTE* region = side == GuardSide::End ? body + bodyBytes - rounded : body;
    memset(region + bytes, kSlackPattern, size_t(body + bodyBytes - (region + bytes)));
    placed[region] = {reserved, bytes, body + bodyBytes};
    return region;
}

BOOL WINAPI GuardedVirtualFree(LPVOID address, SIZE_T bytes, DWORD type)
{
    const auto found = placed.find(address);
    if (found == placed.end() || type != MEM_RELEASE) return nextVirtualFree(address, bytes, type);
    CheckSlack(address, found->second);
    void* reserved = found->second.reserved;
    placed.erase(found);
    return nextVirtualFree(reserved, 0, MEM_RELEASE);
}

}  // namespace

void InstallGuardPages(HMODULE module, GuardSide guardSide)
{
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    pageBytes = system.dwPageSize;
    side = guardSide;
    HookImportAs(module, "kernel32.dll", "VirtualAlloc", &GuardedVirtualAlloc, nextVirtualAlloc);
    HookImportAs(module, "kernel32.dll", "VirtualFree", &GuardedVirtualFree, nextVirtualFree);
}

bool ParseGuardSide(const wchar_t* word, GuardSide& guardSide)
{
    if (lstrcmpW(word, L"end") == 0) {
        guardSide = GuardSide::End;
    } else if (lstrcmpW(word, L"start") == 0) {
        guardSide = GuardSide::Start;
    } else {
        return false;
    }
    return true;
}
