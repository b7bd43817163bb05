// Sizing the read buffer to the list and to what the host can spare.
#include "export/read_buffer_plan.h"

#include <algorithm>

// Each fill of the buffer holds the next stretch of the ordered list, whose articles lie all over
// the article file, so each fill reads through most of the file again: the buffer's share of the
// list sets how many times the file is read. A fixed part bounds what a middling dictionary costs
// its host; a part growing with the list keeps a very large one to a few passes, where dozens
// of passes over the file cost more than the larger buffer's fresh pages.

namespace {

constexpr DWORD kStagingMost = 256u << 10;
constexpr ULONGLONG kReadBufferLeast = 32u << 20;
constexpr ULONGLONG kListShare = 8;  // a larger list gets at least 1/8 of its whole buffer: a few fills
constexpr ULONGLONG kReadBufferMost = 512u << 20;

// The system's count of this process's free address space. GlobalMemoryStatusEx came with
// Windows 2000: looked up here, not imported, it cannot keep the plug-in from loading on NT 4.0,
// whose GlobalMemoryStatus tells the same in a word of the address's size.
ULONGLONG FreeAddressSpace()
{
    typedef BOOL(WINAPI * MemoryStatusEx)(LPMEMORYSTATUSEX);
    const auto statusEx = reinterpret_cast<MemoryStatusEx>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GlobalMemoryStatusEx")));
    MEMORYSTATUSEX statusNow = {};
    statusNow.dwLength = sizeof statusNow;
    if (statusEx != nullptr && statusEx(&statusNow)) return statusNow.ullAvailVirtual;
    MEMORYSTATUS status = {};
    status.dwLength = sizeof status;
    GlobalMemoryStatus(&status);
    return status.dwAvailVirtual;
}

}  // namespace

ReadBufferLayout LayoutForArticles(ULONGLONG articleBytes)
{
    const DWORD articles = DWORD(std::min<ULONGLONG>((articleBytes + 7) & ~7ull, MAXDWORD & ~7u));
    return {std::min(kStagingMost, std::max(articles / 4, kLeastArticlePart) & ~7u), articles};
}

ReadBufferLayout LayoutWithin(ULONGLONG bytes)
{
    bytes = std::min<ULONGLONG>(bytes, MAXDWORD);
    const ReadBufferLayout layout =
        bytes >= 5ull * kStagingMost ? ReadBufferLayout{kStagingMost, DWORD(bytes - kStagingMost) & ~7u}
                                     : ReadBufferLayout{DWORD(bytes / 5) & ~7u, DWORD(bytes * 4 / 5) & ~7u};
    if (layout.Articles < kLeastArticlePart) return {0, 0};
    return layout;
}

ULONGLONG PlanReadBuffer(ULONGLONG wholeBytes, ULONGLONG hostBytes)
{
    const ULONGLONG grown = std::max(kReadBufferLeast, wholeBytes / kListShare);
    return std::min({wholeBytes, grown, hostBytes});
}

ULONGLONG HostReadBufferBound()
{
    return std::min<ULONGLONG>(FreeAddressSpace() / 4, kReadBufferMost);
}
